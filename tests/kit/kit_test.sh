#!/usr/bin/env bash
# The plugin kit as an author gets it, tried on the example plugin:
#   install    cmake --install into a fresh prefix, the example built there with find_package(pluginsdk)
#   pkgconfig  the same prefix, the example and its C++ tests built by plain g++ lines with pkg-config
#   package    the .deb from cpack, its contents listed, the example built against the unpacked tree
#   windows    the Windows build's kit installed, the example cross-built against it, run under Wine
# Each then runs the kit's own simhost: the conformance checks, and the example scenario against
# the draws it is expected to make; the CMake builds' ctest runs the examples' C++ tests as well
# (pluginsdk/testing.h, a live match in the test's own process). The CMake builds (install, package) take every example: the
# hello overlay, the match HUD, which reads the cars, the ball and the match, the practice-shot
# trainer, which writes the ball's state, scores and predicts the ball, and the kickoff drill, which
# times cars driven by their inputs from their kickoff spots to the ball.
set -euo pipefail
mode=$1 build=$2 source=$3
example=$source/examples/hello_overlay
work=$(mktemp -d "${TMPDIR:-/tmp}/pluginsdk-kit.XXXXXX")
trap 'rm -rf "$work"' EXIT

# $1: the kit's simhost, $2: the example module built against the kit, $3: its scenario's name
# in its example folder $4 (the hello overlay's by default).
try_module() {
  local folder=${4:-$example} scenario=${3:-hello}
  "$1" check "$2"
  "$1" run "$folder/$scenario.json" --plugin "$2" --expect "$folder/$scenario.expected.jsonl" --strict
}

# Then its own CI, as an author runs it: ctest runs the suite pluginsdk_add_scenario_suite made.
build_with_cmake() {  # $1: the prefix the kit is in, $2: the example folder, $3: its build folder
  local folder=${2:-$example} into=${3:-$work/example}
  cmake -S "$folder" -B "$into" -G Ninja -DCMAKE_PREFIX_PATH="$1" >"$work/configure.log" ||
    { cat "$work/configure.log"; exit 1; }
  cmake --build "$into"
  ctest --test-dir "$into" --output-on-failure --no-tests=error
}

# The match HUD, the practice-shot trainer and the kickoff drill against the kit in prefix $1, run by
# that kit's simhost $2.
try_examples() {
  for name in match_hud practice_shot kickoff_drill; do
    build_with_cmake "$1" "$source/examples/$name" "$work/$name"
    try_module "$2" "$work/$name/lib$name.so" "$name" "$source/examples/$name"
  done
}

case $mode in
  install)
    cmake --install "$build" --prefix "$work/prefix" >/dev/null
    build_with_cmake "$work/prefix"
    try_module "$work/prefix/bin/simhost" "$work/example/libhello_overlay.so"
    try_examples "$work/prefix" "$work/prefix/bin/simhost"
    # The examples are installed with the kit, and the pkg-config file pins Dear ImGui 1.86.
    [ -f "$work/prefix/share/pluginsdk/examples/match_hud/match_hud.cpp" ] || { echo "no installed examples"; exit 1; }
    grep -qx 'Requires.private: imgui = 1.86' "$work/prefix/lib/pkgconfig/pluginsdk.pc"
    # The host's own interfaces stay with the host: a plugin cannot include them.
    for header in runtime.h call_scope.h; do
      [ ! -e "$work/prefix/include/pluginsdk/$header" ] || { echo "the kit installs the host's $header"; exit 1; }
    done
    # A project from simhost new-plugin builds and passes its own CI as written, whatever name it
    # accepts: one that holds the template's own words (HelloWorld), the longest whose variable
    # names still fit, a name the SDK has only inside its namespaces (Actor), and one beside a target
    # name CMake keeps (Tests).
    longest=Q$(printf 'x%.0s' $(seq 57))
    for name in SpeedReadout HelloWorld "$longest" Actor Tests; do
      "$work/prefix/bin/simhost" new-plugin "$name" "$work/project_$name" >/dev/null
      CMAKE_PREFIX_PATH=$work/prefix "$work/project_$name/ci.sh" >"$work/new-plugin.log" 2>&1 ||
        { echo "new-plugin $name:"; cat "$work/new-plugin.log"; exit 1; }
      # Its C++ tests ran, each a CTest test of its own, beside its scenario suite.
      grep -q "$name\.WritesItsTextOverEachCar .* Passed" "$work/new-plugin.log" ||
        { echo "new-plugin $name: its C++ tests did not run:"; cat "$work/new-plugin.log"; exit 1; }
    done
    [ -f "$work/project_HelloWorld/hello_world.cpp" ] || { ls "$work/project_HelloWorld"; exit 1; }
    # The installed simhost finds its own Padwatch when no plugin is named.
    "$work/prefix/bin/simhost" info | grep -q '^class        Padwatch$'
    ;;
  pkgconfig)
    cmake --install "$build" --prefix "$work/prefix" >/dev/null
    export PKG_CONFIG_PATH=$work/prefix/lib/pkgconfig
    # shellcheck disable=SC2046  # the flags are words
    g++ -std=c++20 -shared -fPIC "$example/hello_overlay.cpp" $(pkg-config --cflags --libs pluginsdk imgui) \
      -o "$work/libhello_overlay.so"
    try_module "$work/prefix/bin/simhost" "$work/libhello_overlay.so"
    # shellcheck disable=SC2046
    g++ -std=c++20 "$example/hello_overlay_test.cpp" -DPLUGINSDK_TEST_PLUGIN="\"$work/libhello_overlay.so\"" \
      $(pkg-config --cflags --libs pluginsdk-testing gtest_main) -o "$work/hello_overlay_test"
    "$work/hello_overlay_test"
    ;;
  package)
    (cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
    deb=$(ls "$work"/package/*.deb)
    dpkg-deb -c "$deb" >"$work/contents"
    for file in usr/bin/simhost usr/lib/libpluginsdk.so.1 usr/lib/libpluginsdk_plugin.a \
                usr/include/pluginsdk/pluginsdk.h usr/include/pluginsdk/imgui_settings_window.h \
                usr/include/pluginsdk/ball_prediction.h usr/lib/libpluginsdk_ball_prediction.a \
                usr/include/pluginsdk/testing.h usr/lib/libpluginsdk_testing.so.1 usr/lib/pkgconfig/pluginsdk-testing.pc \
                usr/lib/cmake/pluginsdk/pluginsdk_add_tests.cmake \
                usr/share/pluginsdk/plugin_base.cpp usr/lib/cmake/pluginsdk/pluginsdkConfig.cmake \
                usr/lib/cmake/pluginsdk/pluginsdkConfigVersion.cmake usr/lib/pkgconfig/pluginsdk.pc \
                usr/lib/simhost/libPadwatch.so usr/share/doc/simhost/copyright; do
      grep -q " \./$file\( \|$\)" "$work/contents" || { echo "the package has no /$file"; cat "$work/contents"; exit 1; }
    done
    dpkg-deb -x "$deb" "$work/root"
    # Nothing in the package points into the tree it was built in.
    if grep -rlF "$source/" "$work/root/usr/lib" "$work/root/usr/bin" >"$work/tree-paths"; then
      echo "built-tree paths in:"; cat "$work/tree-paths"; exit 1
    fi
    build_with_cmake "$work/root/usr"
    try_module "$work/root/usr/bin/simhost" "$work/example/libhello_overlay.so"
    try_examples "$work/root/usr" "$work/root/usr/bin/simhost"
    ;;
  windows)
    wine=${4:-wine}
    cmake --install "$build" --prefix "$work/prefix" >/dev/null
    # The toolchain file looks for packages under the MinGW root only: the kit is named directly.
    cmake -S "$example" -B "$work/example" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
      -Dpluginsdk_DIR="$work/prefix/lib/cmake/pluginsdk" >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
    cmake --build "$work/example"
    for file in bin/simhost.exe bin/Padwatch.dll bin/libpluginsdk.dll lib/libpluginsdk.dll.a include/imgui/imgui.h; do
      [ -e "$work/prefix/$file" ] || { echo "the Windows kit has no $file"; exit 1; }
    done
    "$wine" "$work/prefix/bin/simhost.exe" run "$example/hello.json" --plugin "$work/example/libhello_overlay.dll" \
      --expect "$example/hello.expected.jsonl" --strict
    ;;
  *)
    echo "kit_test: unknown mode '$mode' (install, pkgconfig, package, windows)" >&2
    exit 2
    ;;
esac
