// TRaizCarpetas: a root folder holding one folder per record, named by a code that
// comes from the database or a client (the ERP's article documents: root\code).
// A code names a folder only when it resolves inside the root: "\" and "/" both
// separate names (as they do for the ERP on Windows), and once ".." and links are
// resolved the folder must lie below the root, never be the root itself or outside
// it. The root is resolved once, when the object is built.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

class TRaizCarpetas {
 public:
  // A root that does not exist (or nullopt) holds no folders.
  explicit TRaizCarpetas(const std::optional<std::filesystem::path>& raiz);

  // The folder of `codigo`, resolved, when it exists and lies below the root.
  std::optional<std::filesystem::path> Carpeta(std::string_view codigo) const;
  // True when the folder of `codigo` directly holds at least one ordinary file:
  // links are followed, folders and hidden files (names beginning with ".") do not
  // count. False for a folder that cannot be read.
  bool TieneFicheros(std::string_view codigo) const;

 private:
  std::optional<std::filesystem::path> FRaiz;  // resolved
};
