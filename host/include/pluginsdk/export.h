// Export macros. A plugin module is built with PLUGINSDK_BUILDING_PLUGIN so that
// the plugin base class and the C entry points leave the module under their own
// names; the SDK library itself is built with PLUGINSDK_BUILDING_SDK.
#pragma once

#if defined(_WIN32)
#define PLUGINSDK_EXPORT_SYMBOL __declspec(dllexport)
#define PLUGINSDK_IMPORT_SYMBOL __declspec(dllimport)
#else
#define PLUGINSDK_EXPORT_SYMBOL __attribute__((visibility("default")))
#define PLUGINSDK_IMPORT_SYMBOL __attribute__((visibility("default")))
#endif

// Wrapper classes, defined in the pluginsdk library.
#if defined(PLUGINSDK_BUILDING_SDK)
#define PLUGINSDK_API PLUGINSDK_EXPORT_SYMBOL
#else
#define PLUGINSDK_API PLUGINSDK_IMPORT_SYMBOL
#endif

// The plugin base classes and the module's C entry points, defined in the module.
#if defined(PLUGINSDK_BUILDING_PLUGIN)
#define PLUGINSDK_PLUGIN_API PLUGINSDK_EXPORT_SYMBOL
#elif defined(_WIN32)
#define PLUGINSDK_PLUGIN_API
#else
#define PLUGINSDK_PLUGIN_API PLUGINSDK_EXPORT_SYMBOL
#endif
