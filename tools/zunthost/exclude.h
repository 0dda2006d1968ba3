// `zunthost exclude`: the PJL command exclusion of zuntexc.dll driven as an outside
// application drives it (the library loaded by name, only its exports called).
#pragma once

#include <string>
#include <vector>

namespace zunthost {

// args: [--printer NAME] FILE [--update LINE]... [--values NAME]. Answers the exit status:
// 0 everything taken as given, 2 the rules changed or refused something, 1 errors.
int RunExclude(const std::vector<std::string>& args, const std::string& defaultPrinter);

}  // namespace zunthost
