// TVistaPaths: the special folders of the service — user and common application
// data, user and common documents — and the application's sub-folder below the two
// application-data folders.
//
// The four root folders are resolved once (see CarpetasDelEntorno) and never change;
// a root has no trailing "/" (except "/" itself). A root that cannot be resolved is
// the empty text, and paths built from it are relative to the working folder.
//
// The sub-folder is not process state: every caller passes its own
// ("Maker/Product"), so sessions on different threads never see each other's.
// A sub-folder in the Windows form ("\Maker\Product") is accepted:
// "\" and "/" both separate, separators at either end and repeated ones are
// dropped. A sub-folder holding a "." or ".." component raises
// std::invalid_argument, so no path built here leaves its root.
//
// Every member is const: one instance may be used from any number of threads.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct TCarpetasEspeciales {
  std::string appData;          // the user's application data
  std::string commonAppData;    // application data shared by every user
  std::string documents;        // the user's documents
  std::string commonDocuments;  // documents shared by every user
};

// Looks an environment variable up; nullopt when it is not set.
using TLeerEntorno = std::function<std::optional<std::string>(std::string_view name)>;

// The roots from the environment. A variable counts only when it holds an absolute
// path; otherwise its default applies:
//   commonAppData   TAVENOR_COMMON_APPDATA, else "/var/lib"
//   appData         XDG_DATA_HOME, else $HOME/.local/share
//   documents       XDG_DOCUMENTS_DIR, else $HOME/Documents
//   commonDocuments TAVENOR_COMMON_DOCUMENTS, else "/srv"
// Without an absolute HOME the two user defaults are empty.
TCarpetasEspeciales CarpetasDelEntorno(const TLeerEntorno& leer);

class TVistaPaths {
 public:
  // Takes the roots as given, trailing "/" removed. Creates nothing.
  explicit TVistaPaths(TCarpetasEspeciales carpetas);

  const std::string& GetAppDataPath() const { return carpetas_.appData; }
  const std::string& GetCommonAppDataPath() const { return carpetas_.commonAppData; }
  const std::string& GetDocumentsPath() const { return carpetas_.documents; }
  const std::string& GetCommonDocumentsPath() const { return carpetas_.commonDocuments; }

  // The sub-folder below the user's / the common application-data folder:
  // CommonAppFolder("\Maker\Product") is "/var/lib/Maker/Product". An empty sub-folder gives the root.
  std::string AppFolder(std::string_view sub) const;
  std::string CommonAppFolder(std::string_view sub) const;

  // Makes AppFolder(sub) and CommonAppFolder(sub) exist, each with every missing
  // parent; an existing folder (links followed) is left as it is. A folder that
  // cannot be created is not reported: opening files in it fails later.
  void AsegurarSubcarpeta(std::string_view sub) const;

 private:
  TCarpetasEspeciales carpetas_;
};

// The process's instance, made on the first call from the process environment
// (HOME falling back to the user's entry in the password database). Lives until
// the process ends.
const TVistaPaths& VistaPaths();
