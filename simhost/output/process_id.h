// This process's id, as the host tells itself from a copy a plugin forked and
// names its temporary files. Async-signal-safe.
#pragma once

namespace simhost {

long processId();

}  // namespace simhost
