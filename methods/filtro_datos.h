// The filter object "JSONDatos" of the newer read methods: a JSON object whose
// upper-case "FIELD_" keys a method reads as texts (a number or boolean as its
// JSON text, null as ""). A method names the keys it reads in a filter struct
// built from TFiltroDatos; as its input TDatos<F>, the struct is built when the
// frame converts the inputs, before any session exists, so a missing key or a page
// index that is not an integer fails the call as the framework's error reply.
//
//   struct TFiltroRango {
//     explicit TFiltroRango(const TFiltroDatos& d) : ini(d.Texto("FIELD_ART_INI")) {}
//     std::string ini;
//   };
//   void GetX(TLlamada& c, TListaJSON& lista, TDatos<TFiltroRango> datos);
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/remote/method_table.h"

class TFiltroDatos {
 public:
  // `datos` outlives the object; JSON null reads as an object without keys.
  explicit TFiltroDatos(const nlohmann::ordered_json& datos) : FDatos(datos) {}

  // The text of `clave`; EFiltroDatos "Falta <clave> en JSONDatos" when missing.
  std::string Texto(const char* clave) const;
  // The text of `clave` as a whole number; EConvertError ("'x' is not a valid
  // integer value") when it is not one.
  std::int32_t Entero(const char* clave) const;
  // Keys a method reads only when present: nullopt when absent.
  std::optional<std::string> Opcional(const char* clave) const;
  // `defecto` when absent, else as Entero.
  std::int32_t EnteroOpcional(const char* clave, std::int32_t defecto) const;
  // The bytes the body's reader decoded for `clave`, a key the method declares
  // Base64 (TMarco::claveBase64), when its text was sound Base64; null when it was
  // not (Opcional then gives the text) or the key is absent.
  const std::vector<std::uint8_t>* Decodificado(const char* clave) const;

 private:
  const nlohmann::ordered_json& FDatos;
};

class EFiltroDatos : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The filter of a method that accepts the object and reads none of it.
struct TSinFiltro {
  explicit TSinFiltro(const TFiltroDatos&) {}
};

// The input "JSONDatos" of a method, read into its filter struct F.
template <class F>
struct TDatos : F {
  static constexpr ParamKind kTipoEntrada = ParamKind::JsonObject;
  explicit TDatos(const nlohmann::ordered_json& datos) : F(TFiltroDatos(datos)) {}
};
