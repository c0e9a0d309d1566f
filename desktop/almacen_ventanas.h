// The desktop forms' layout storage: one ini file, Ventanas.ini, in the user's
// application-data folder, booleans written "TRUE"/"FALSE". A form keeps its
// values in the section named by its storage path; values without a path go to
// the section "CONF_VISUAL".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/app_storage.h"

class QWidget;
class TVistaPaths;

inline constexpr std::string_view kSeccionVisual = "CONF_VISUAL";

// The store over AppFolder(sub)/Ventanas.ini; the folder is made when missing.
std::unique_ptr<TAppStorage> AbrirAlmacenVentanas(const TVistaPaths& paths, std::string_view sub);

// The storage path of a form named `nombre`: the name cut at its last "_"
// (FArticulos_2 shares FArticulos), followed by "\".
std::string RutaAlmacenamiento(std::string_view nombre);

// The window's placement (state, position, size) and the values a form lists,
// under StoragePath in a TAppStorage it does not own.
class TFormStorage {
 public:
  TFormStorage(QWidget* form, TAppStorage* storage) : FForm(form), FStorage(storage) {}

  std::string StoragePath;
  // False without a store or once erased: nothing is read or written.
  bool Active() const { return FActive && FStorage != nullptr; }
  void SetActive(bool active) { FActive = active; }

  void AddInteger(std::string nombre, std::function<int()> leer, std::function<void(int)> escribir);
  void AddBool(std::string nombre, std::function<bool()> leer, std::function<void(bool)> escribir);

  void Restore();
  void Save();
  // Removes the form's section (and those below it) and deactivates the storage.
  void EraseSections();

 private:
  struct TValor {
    std::string Nombre;
    std::function<void(TAppStorage&, const std::string&)> Guardar;
    std::function<void(TAppStorage&, const std::string&)> Cargar;
  };
  std::string Ruta(std::string_view nombre) const;

  QWidget* FForm;
  TAppStorage* FStorage;
  bool FActive = true;
  std::vector<TValor> FValores;
};
