// The folder a desktop start works in. Started from the desktop's menu, the gallery works
// in a folder of the user's own rather than in the folder of its installed sample picture,
// which users cannot write: the program reads "Files.bmp" from its working folder and writes
// its error log there, and a log that cannot be written is lost.
#pragma once

#include <string>

namespace qv {

// The user's own folder for the program's data: $XDG_DATA_HOME/NAME, else
// $HOME/.local/share/NAME (relative settings are ignored, as the XDG rules say); empty
// when neither names one.
std::string userDataFolder(const std::string& name);

// Makes `folder` (with its parents) and makes it the working folder. When it holds no
// "Files.bmp" (a link to one counts), the picture `sample` is copied there first; a picture
// of the user's own is never replaced. False, with `why`, when the folder cannot be made or
// entered: the working folder is then unchanged. A sample that cannot be copied is not a
// failure; `note` says why (the gallery then says that the file is missing, as anywhere).
bool enterUserFolder(const std::string& folder, const std::string& sample, std::string& why,
                     std::string& note);

}  // namespace qv
