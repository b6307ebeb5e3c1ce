/*
 * Assembles the command table in the order help lists it; the play and test rows exist only in
 * builds defining their flags, so other builds neither list nor accept those commands.
 */
#include "cli/command_rows.h"

#include "check/check_row.h"
#include "info/info_row.h"
#include "run/run_row.h"
#include "scaffold/new_plugin_row.h"
#if defined(SIMHOST_HAVE_PLAY)
#include "play/play_row.h"
#endif
#if defined(SIMHOST_HAVE_SUITE)
#include "suite/test_row.h"
#endif

std::vector<simhost::CommandRow> commandRows() {
    return {
        simhost::runRow(), simhost::checkRow(),
#if defined(SIMHOST_HAVE_PLAY)
            simhost::playRow(),
#endif
            simhost::infoRow(), simhost::hooksRow(),
#if defined(SIMHOST_HAVE_SUITE)
            simhost::testRow(),
#endif
            simhost::newPluginRow(),
    };
}
