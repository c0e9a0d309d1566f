// TRaizCarpetas: a root folder holding one folder per record, named by a code that
// comes from the database or a client (the ERP's article documents: root\code).
// A code names a folder only when it resolves inside the root: "\" and "/" both
// separate names (as they do for the ERP on Windows), and once ".." and links are
// resolved the folder must lie below the root, never be the root itself or outside
// it. The root is resolved once, when the object is built.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Names holding this are thumbnails the service writes beside large pictures.
inline constexpr std::string_view kMarcaMiniatura = "th_tvor_";

// Whether a file's own name (no folder) is one a folder shows its clients: not
// hidden (a name beginning with "." — an index, for one) and not a thumbnail.
bool NombreVisible(std::string_view nombre);
// Whether every name of `relativa` ("\" and "/" separate them) is NombreVisible.
bool NombresVisibles(std::string_view relativa);

// `base` followed by the names of `relativa`, where "\" and "/" both separate
// names (as for the ERP on Windows); a leading separator does not replace `base`.
std::filesystem::path AnadirNombres(std::filesystem::path base, std::string_view relativa);

class TRaizCarpetas {
 public:
  // A root that does not exist (or nullopt) holds no folders.
  explicit TRaizCarpetas(const std::optional<std::filesystem::path>& raiz);

  // The folder of `codigo`, resolved, when it exists and lies below the root.
  std::optional<std::filesystem::path> Carpeta(std::string_view codigo) const;
  // The files the folder of `codigo` directly holds, as a client is shown them:
  // regular files (a link counts when it leads to one inside the root) whose name
  // is NombreVisible; sorted
  // without regard to case, as Windows lists a folder. Empty for a folder that
  // cannot be read.
  std::vector<std::string> Ficheros(std::string_view codigo) const;
  // Whether Ficheros would list anything.
  bool TieneFicheros(std::string_view codigo) const;

  const std::optional<std::filesystem::path>& Raiz() const { return FRaiz; }

 private:
  // Calls `f` with each name Ficheros lists, until it returns false.
  template <class F>
  void Recorrer(std::string_view codigo, F&& f) const;

  std::optional<std::filesystem::path> FRaiz;  // resolved
};
