// The least a process that runs a plugin must do: start, map the plugin module
// (and the SDK library it links), and end. The start-up benchmark holds
// `simhost run` against it.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plugin_load_yardstick MODULE\n");
        return 2;
    }
    void* module = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "%s\n", ::dlerror());
        return 1;
    }
    return ::dlclose(module) == 0 ? 0 : 1;
}
