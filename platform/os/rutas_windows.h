// TMapaRutasWindows: where the folders that the ERP names with Windows paths lie on
// this machine. The ERP runs on Windows and stores a folder as a drive path
// ("D:\ERP\Articulos") or as a share ("\\SERVIDOR\Datos\Articulos"); the
// installation maps drive and share prefixes to local folders:
//
//   TMapaRutasWindows mapa;
//   mapa.Anadir("\\\\SERVIDOR\\Datos", "/mnt/datos");
//   mapa.Local("\\\\servidor\\datos\\Articulos");  // "/mnt/datos/Articulos"
//
// A prefix matches whole components ("D:\ERP" is not a prefix of "D:\ERPS"),
// without regard to case as Windows compares names (ASCII and the Windows-1252
// letters), with "\" and "/" alike; the longest matching prefix wins. Paths and
// prefixes are taken with their "." and ".." resolved: "D:\ERP\..\Otro" is
// "D:\Otro", which a prefix "D:\ERP" does not map.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TMapaRutasWindows {
 public:
  // std::invalid_argument when `prefijo` is not a drive ("D:", "D:\ERP") or a
  // share ("\\server\share…") or `local` is not an absolute path.
  void Anadir(std::string_view prefijo, const std::filesystem::path& local);
  // From "prefix=folder" lines, as TIniFile::ReadSectionValues gives a section;
  // a line that is not a valid pair is left out.
  static TMapaRutasWindows DeLineas(const std::vector<std::string>& lineas);

  // The local path of `ruta`: an absolute path of this machine ("/srv/…") as it
  // is; a Windows path under a mapped prefix as that prefix's folder followed by
  // the rest; nullopt for anything else (a drive or share not mapped, a relative
  // path, a path that climbs above its drive or share).
  std::optional<std::filesystem::path> Local(std::string_view ruta) const;
  // The local folders of the prefixes, in the order added.
  std::vector<std::filesystem::path> Locales() const;

 private:
  struct TPrefijo {
    std::vector<std::string> componentes;  // upper case; the first is the drive or \\server\share
    std::filesystem::path local;
  };
  std::vector<TPrefijo> FPrefijos;
};
