// Planted: a host program that makes its folder and frees a module beside the owners.
#include <filesystem>
#include <string>

void SavePictures(const std::string& folder, void* module) {
  std::filesystem::create_directories(folder);
  FreeLibrary(module);
}
