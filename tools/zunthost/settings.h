// `zunthost settings`: the settings interface of zuntexc.dll driven as an outside
// application drives it (the library loaded by name, only its exports called).
#pragma once

#include <string>
#include <vector>

namespace zunthost {

// args: [--printer NAME] [--version N] versions | caps ID | get ID [field=value ...] |
//       set ID VALUE | set ID field=value ... [--devmode FILE] | devmode FILE
void RunSettings(const std::vector<std::string>& args, const std::string& defaultPrinter);

}  // namespace zunthost
