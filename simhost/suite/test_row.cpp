/*
 * Declares the `test` command's options on the given CLI app and returns a deferred run that hands
 * the parsed SuiteOptions to runSuite. declareTest binds every option to fields of one shared
 * TestArguments, so CLI11 writes into the same object that the returned closure later reads.
 * Nothing runs during declaration. When the closure is called, it converts the timeout from
 * seconds to milliseconds and starts the suite. testRow packages the command's name, summary and
 * declaring function as one CommandRow.
 */
#include "suite/test_row.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "command/command_options.h"
#include "output/exit_status.h"
#include "suite/suite_command.h"

namespace simhost {

namespace {

// The timeout is parsed here as seconds in a double, because SuiteOptions holds milliseconds; the
// run converts it.
struct TestArguments {
    SuiteOptions options;
    double timeout = 60.0;
};

CommandRun declareTest(CLI::App& app, bool& /*noSupervise*/) {
    // The options hold references into this object, and the returned closure owns a share of it,
    // so the parsed values outlive declareTest.
    auto arguments = std::make_shared<TestArguments>();
    SuiteOptions& options = arguments->options;
    double& timeout = arguments->timeout;
    // The options go on the app passed in, not on a subcommand created here.
    CLI::App* test = &app;
    test->add_option("PATH", options.paths,
                     "A scenario file, or a folder searched for NAME.json with NAME.expected.jsonl beside it "
                     "(default: .)")
        ->check(aPath());
    test->add_option("--plugin", options.plugins, "Plugin module for every case instead of each scenario's own")
        ->allow_extra_args(false)
        ->check(aPath());
    // The range starts at 1, so the default of 0 (one per core) is reached only by leaving the
    // option out.
    test->add_option("-j,--jobs", options.jobs, "Cases run at a time (default: one per core)")
        ->check(CLI::Range(1, 256));
    // capture_default_str lets the help show the 60-second default held in TestArguments.
    test->add_option("--timeout", timeout, "Seconds a case may take (0.1 to 3600)")
        ->capture_default_str()
        ->check(within(0.1, 3600));
    test->add_flag("--strict", options.strict, "A case fails when it logs an error line, as run --strict");
    test->add_flag("--update-expect", options.updateExpect, "Write each case's expected draws from its run instead");
    test->add_option("--shard", options.shard,
                     "Run only the cases whose place in the sorted list is K-1 modulo N (K/N)");
    test->add_option("--junit", options.junit, "Write the results as JUnit XML to FILE")->check(aPath());
    test->add_option("--report", options.report,
                     "Write DIR/index.html: every case, and for each failure its first differing frame drawn twice "
                     "(expected, drawn) with the differing draws outlined, and its timeline; needs no network")
        ->check(aPath());
    test->footer(std::string(R"(
Each case runs in a child process of its own, forked from this one, which loads the case's
plugins afresh: a crash, or a plugin that ends the process (exit(), _exit()), is CRASH naming the
plugin and the frame; a hang (TIMEOUT) fails that case only; a scenario that cannot run is ERROR
with its reason; draws that differ are FAIL with the first difference. Each case counts once,
however it was reached; what the search skipped is named. One line per case in path order, its
reason on a line of its own, then "N passed, M failed"; exit status 3 when any case did not pass
(FAIL, CRASH, TIMEOUT or ERROR); a shard with no case passes. Whatever a case started ends with it,
and a suite that is killed takes its cases along. With --report, each case that FAIL is run once
more for its pictures. SIGINT, SIGTERM and SIGHUP stop the running cases too. --update-expect
writes only the expected files found (a scenario named as a file gets one written). --junit and
--report never replace the suite's scenarios, expected files or plugin modules (exit 2); a named
pipe that nothing reads is refused (exit 4).
)") + exitStatusHelp({exitSuccess, exitBadInput, exitExpectationsUnmet, exitOutputFailed}));
    return [arguments](std::ostream& out, std::ostream& err) {
        // Converted only when run, after parsing has filled the field; llround rounds rather than
        // truncates, so 2.5 s gives 2500 ms and 0.1 s gives 100 ms even when the product lands a
        // hair either side.
        arguments->options.timeout = std::chrono::milliseconds(std::llround(arguments->timeout * 1000));
        return runSuite(arguments->options, out, err);
    };
}
}  // namespace

CommandRow testRow() {
    return CommandRow{"test", "Run a suite: scenarios held against the expected draws beside them", false, declareTest};
}

}  // namespace simhost
