// The files of the example plugin project, built into simhost so that
// `simhost new-plugin` needs nothing installed beside it.
#pragma once

#include <string_view>
#include <vector>

namespace simhost {

struct TemplateFile {
    std::string_view name;  // in the example's folder
    std::string_view text;
};

const std::vector<TemplateFile>& pluginTemplate();

}  // namespace simhost
