// Console variables and the console. A CVarWrapper may be empty (getCvar of an
// unknown name, registerCvar of a refused name); using an empty one throws
// std::logic_error. Handles stay valid while the plugin is loaded but are meant
// to be dropped after use; a variable another plugin registered leaves the
// console when that plugin unloads, and a handle to it then keeps its last value.
//
// Every call here is for the host's thread, while the plugin is loaded. From
// any other thread, or once the plugin is unloaded, a call throws
// std::logic_error ("CVarManagerWrapper of plugin NAME used off the host's
// thread") and touches nothing of the host. A plugin that starts threads must
// end them in onUnload: once its module is closed their code is gone.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pluginsdk/export.h"
#include "pluginsdk/handles.h"
#include "pluginsdk/value_types.h"

class PLUGINSDK_API CVarWrapper {
public:
    // [any | value | empty when made with no argument]
    explicit CVarWrapper(pluginsdk::runtime::CVar* cvar = nullptr);

    // [any | value | -]
    explicit operator bool() const;  // false when empty
    // [any | value | -]
    bool IsNull() const;  // the same question the other way round

    // [host | value | -]
    bool getBoolValue() const;  // false for "0", true for any other number
    // [host | value | -]
    float getFloatValue() const;
    // [host | value | -]
    int getIntValue() const;  // the number without its fraction, within int's range; 0 for text
    // [host | value | -]
    std::string getStringValue() const;  // the value's text: "1.5", "#FF3030FF", or any text
    // [host | value | -]
    LinearColor getColorValue() const;  // channels 0 to 255

    // Writes are clamped to the bounds the variable was registered with. A write of another kind
    // than the variable's (a number into a colour) stores that value's text all the same; the
    // typed reads then parse it (a colour read of "1.5" gives 0, 0, 0, 0).
    // [host | - | -]
    void setValue(int value);
    // [host | - | -]
    void setValue(float value);
    // Each channel clamped to 0..255 (NaN: 0) and read back so by getColorValue; the value's text,
    // and so the config file, holds each channel rounded to a whole value.
    // [host | - | -]
    void setValue(LinearColor value);
    // Text, as a console command "NAME VALUE" would set it: a number variable takes a number's text,
    // a colour "#RRGGBBAA" or "#RRGGBB", a text variable any text without control characters. A text
    // the variable refuses is one error line naming the plugin, and the value stays as it was.
    // [host | - | -]
    void setValue(std::string value);

    // The host keeps the cell equal to the value from now on, until the plugin is unloaded.
    // Refused (one error line, no exception) from onUnload or the plugin's destructor on.
    // [host | until the plugin unloads | -]
    void bindTo(std::shared_ptr<bool> cell);
    // [host | until the plugin unloads | -]
    void bindTo(std::shared_ptr<float> cell);

    // Called after every change that alters the value, whoever makes it (the console, a plugin, the
    // settings page), with the text it had before and a handle to the variable; never for a write of
    // the same value. Kept until this plugin is unloaded; refused like bindTo from onUnload on. A
    // callback's own writes call the callbacks again, 16 levels deep at most: a change past that is
    // not heard, and an error line names the plugin and the variable.
    // [host | until the plugin unloads | -]
    void addOnValueChanged(std::function<void(std::string oldValue, CVarWrapper cvar)> callback);

private:
    pluginsdk::runtime::CVar* cvar;
};

class PLUGINSDK_API CVarManagerWrapper {
public:
    // [any | value | -]
    explicit CVarManagerWrapper(pluginsdk::runtime::CVarManager* manager);

    // Creates the variable, or returns the existing one of that name (a second registration with
    // another default or bounds keeps the first, with an error line). A saved
    // value of a persisted variable is applied here. A name must be 1 to 64
    // letters, digits and '_' (so that the console and the config read it back
    // as this variable); another name is refused with an error line and the
    // handle returned is empty. A new variable is refused the same way from
    // onUnload on, and so is a name a console command (a notifier or a host command) has.
    // [host | loaded | maybe]
    CVarWrapper registerCvar(std::string name, std::string defaultValue, std::string description = "",
                             bool searchable = true, bool hasMin = false, float min = 0.0F, bool hasMax = false,
                             float max = 0.0F, bool saveToCfg = true);
    // [host | loaded | maybe]
    CVarWrapper getCvar(std::string name);  // empty when no variable has that name
    // Writes the text to the console, each line of it a console line of its own ("\n" or "\r\n" ends
    // a line; one at the very end adds none); logError and logWarning likewise, each line prefixed.
    // [host | - | -]
    void log(std::string text);
    // "error: plugin NAME: TEXT" in the console and on stderr, counted as the host's errors are
    // (`run --strict` fails on it).
    // [host | - | -]
    void logError(std::string text);
    // [host | - | -]
    void logWarning(std::string text);  // "warning: plugin NAME: TEXT", counted apart from errors

    // A console command of this plugin: a line "name arg1 arg2" calls the callback with all its words
    // ({"name", "arg1", "arg2"}, split at spaces and tabs). The name follows the variables' rule and
    // must not be taken by a variable, a host command or another notifier; a refused one is an error
    // line. The command leaves the console when the plugin is unloaded. `permissions` is kept for
    // plugins written for hosts that read it; this host runs every notifier wherever a command runs.
    // [host | loaded | -]
    void registerNotifier(std::string name, std::function<void(std::vector<std::string> arguments)> callback,
                          std::string description, unsigned char permissions);
    // Runs a console line as if typed, once the current call into the plugin has returned (in a
    // frame, after every drawable), so a plugin may even unload itself this way. With `log` the line
    // is echoed to the console first as "> COMMAND".
    // [host | - | -]
    void executeCommand(std::string command, bool log = true);

private:
    pluginsdk::runtime::CVarManager* manager;
};
