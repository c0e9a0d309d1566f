/*
 * Moves a form's window placement and registered values between the form and its section of the
 * ini store. AddInteger and AddBool wrap each getter and setter in a pair of closures, one that
 * Save runs to write and one that Restore runs to read, so a value must be registered before the
 * Restore that is to load it. Every key is composed by Ruta from StoragePath at the moment of the
 * call, so the path too must be set before either of them runs.
 */
#include "desktop/almacen_ventanas.h"

#include <QWidget>
#include <filesystem>

#include "platform/os/special_folders.h"
#include "platform/rtl/ini_storage.h"

std::unique_ptr<TAppStorage> AbrirAlmacenVentanas(const TVistaPaths& paths, std::string_view sub) {
  const std::filesystem::path carpeta = paths.AppFolder(sub);
  std::filesystem::create_directories(carpeta);
  return std::make_unique<TAppIniStorage>((carpeta / "Ventanas.ini").string(), TPalabrasBool::Ingles());
}

std::string RutaAlmacenamiento(std::string_view nombre) {
  const auto corte = nombre.rfind('_');
  return std::string(corte == std::string_view::npos ? nombre : nombre.substr(0, corte)) + '\\';
}

// With StoragePath "FArticulos\", "Width" becomes "FArticulos\Width"; with an empty path it
// becomes "CONF_VISUAL\Width".
std::string TFormStorage::Ruta(std::string_view nombre) const {
  std::string seccion = StoragePath;
  while (!seccion.empty() && seccion.back() == '\\') seccion.pop_back();
  return (seccion.empty() ? std::string(kSeccionVisual) : seccion) + '\\' + std::string(nombre);
}

void TFormStorage::AddInteger(std::string nombre, std::function<int()> leer, std::function<void(int)> escribir) {
  FValores.push_back({std::move(nombre),
                      [leer](TAppStorage& s, const std::string& ruta) { s.WriteInteger(ruta, leer()); },
                      [leer, escribir](TAppStorage& s, const std::string& ruta) {
                        // The current value is passed as the default, and the setter is called in
                        // either case.
                        escribir(s.ReadInteger(ruta, leer()));
                      }});
}

void TFormStorage::AddBool(std::string nombre, std::function<bool()> leer, std::function<void(bool)> escribir) {
  FValores.push_back({std::move(nombre),
                      [leer](TAppStorage& s, const std::string& ruta) { s.WriteBool(ruta, leer()); },
                      [leer, escribir](TAppStorage& s, const std::string& ruta) {
                        escribir(s.ReadBool(ruta, leer()));
                      }});
}

void TFormStorage::Restore() {
  if (!Active()) return;
  TAppStorage& s = *FStorage;
  // "Width" stands for the whole placement: without it the geometry is left alone, but the
  // registered values are still loaded.
  if (s.ValueStored(Ruta("Width"))) {
    const QRect actual = FForm->geometry();
    FForm->setGeometry(s.ReadInteger(Ruta("Left"), actual.x()), s.ReadInteger(Ruta("Top"), actual.y()),
                       s.ReadInteger(Ruta("Width"), actual.width()), s.ReadInteger(Ruta("Height"), actual.height()));
    if (s.ReadInteger(Ruta("WindowState"), 0) == 2) FForm->setWindowState(Qt::WindowMaximized);
  }
  for (const TValor& v : FValores) v.Cargar(s, Ruta(v.Nombre));
}

void TFormStorage::Save() {
  if (!Active()) return;
  TAppStorage& s = *FStorage;
  // A maximized window saves its normal rectangle, so Restore can set that first and maximize
  // afterwards.
  const QRect normal = FForm->isMaximized() ? FForm->normalGeometry() : FForm->geometry();
  s.WriteInteger(Ruta("WindowState"), FForm->isMaximized() ? 2 : 0);
  s.WriteInteger(Ruta("Left"), normal.x());
  s.WriteInteger(Ruta("Top"), normal.y());
  s.WriteInteger(Ruta("Width"), normal.width());
  s.WriteInteger(Ruta("Height"), normal.height());
  for (const TValor& v : FValores) v.Guardar(s, Ruta(v.Nombre));
}

void TFormStorage::EraseSections() {
  if (!Active()) return;
  // Ruta("") ends in a backslash, which is cut to leave the bare section name.
  std::string seccion = Ruta("");
  seccion.pop_back();
  FStorage->DeleteSubTree(seccion);
  FActive = false;
}
