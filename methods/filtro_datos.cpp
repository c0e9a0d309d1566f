/*
 * Reads the keys of a filter object through one text look-up, which the required, optional and
 * integer readings share.
 */
#include "methods/filtro_datos.h"

#include <nlohmann/json.hpp>

#include "json/json_valores.h"
#include "platform/rtl/number_text.h"

std::string TFiltroDatos::Texto(const char* clave) const {
  std::optional<std::string> texto = TextoClaveJSON(FDatos, clave);
  if (!texto) throw EFiltroDatos("Falta " + std::string(clave) + " en JSONDatos");
  return std::move(*texto);
}

std::int32_t TFiltroDatos::Entero(const char* clave) const { return StrToInt(Texto(clave)); }

std::optional<std::string> TFiltroDatos::Opcional(const char* clave) const { return TextoClaveJSON(FDatos, clave); }

std::int32_t TFiltroDatos::EnteroOpcional(const char* clave, std::int32_t defecto) const {
  const std::optional<std::string> texto = Opcional(clave);
  return texto ? StrToInt(*texto) : defecto;
}

const std::vector<std::uint8_t>* TFiltroDatos::Decodificado(const char* clave) const {
  // JSON null and other non-objects give null. The pointer leads into the JSON object itself, so
  // it must not outlive it.
  if (!FDatos.is_object()) return nullptr;
  const auto it = FDatos.find(clave);
  return it != FDatos.end() && it->is_binary() ? &it->get_binary() : nullptr;
}
