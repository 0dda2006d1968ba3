// The words the system's own windows show (the property-sheet frame's buttons and title,
// the message box's buttons, the common dialogs' buttons), in the user's interface
// language as the system's own resources give them: German for a German user, English
// otherwise.
#pragma once

#include <string>
#include <string_view>

namespace zunt::win {

enum class SystemWord { Ok, Cancel, Apply, Help, Close, Yes, No, Abort, Retry, Ignore, TryAgain, Continue };

// The word in the user's interface language (GetUserDefaultUILanguage), with its '&'.
const char16_t* SystemWordText(SystemWord word);

// The title of an object's properties sheet: "NAME Properties", "Eigenschaften von NAME".
std::u16string PropertiesTitle(std::u16string_view name);

}  // namespace zunt::win
