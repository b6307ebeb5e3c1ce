// How a check (`simhost check`) or a suite's case (`simhost test`) ended: one type for both, and
// the words each prints for it from one table.
#pragma once

namespace simhost {

enum class Verdict { Passed, Failed, Skipped, Crashed, Timeout, Error };

struct VerdictWords {
    Verdict verdict;
    const char* check;  // in check's lines and JSON
    const char* suite;  // in a suite's lines and reports
};

inline constexpr VerdictWords verdictWords[] = {
    {Verdict::Passed, "passed", "PASS"},      {Verdict::Failed, "failed", "FAIL"},
    {Verdict::Skipped, "skipped", "SKIP"},    {Verdict::Crashed, "crashed", "CRASH"},
    {Verdict::Timeout, "timeout", "TIMEOUT"}, {Verdict::Error, "error", "ERROR"},
};

constexpr const VerdictWords& wordsFor(Verdict verdict) {
    for (const VerdictWords& words : verdictWords) {
        if (words.verdict == verdict) return words;
    }
    return verdictWords[0];  // every enumerator has its row
}
constexpr const char* checkWord(Verdict verdict) { return wordsFor(verdict).check; }
constexpr const char* suiteWord(Verdict verdict) { return wordsFor(verdict).suite; }

}  // namespace simhost
