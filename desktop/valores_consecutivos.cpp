/*
 * Splits a value into a prefix and its trailing number, then builds the k-th value of the series,
 * padded with zeros to the original width: "A098" leads to "A099" and "A100".
 */
#include "desktop/valores_consecutivos.h"

std::string TValoresConsecutivos::Valor(std::int64_t k) const {
  std::string numero = std::to_string(Inicio + k);
  if (numero.size() < Ancho) numero.insert(0, Ancho - numero.size(), '0');
  return Prefijo + numero;
}

std::optional<TValoresConsecutivos> PartirValor(std::string_view valor) {
  std::size_t inicio = valor.size();
  while (inicio > 0 && valor[inicio - 1] >= '0' && valor[inicio - 1] <= '9') --inicio;
  const std::string_view digitos = valor.substr(inicio);
  // Eighteen digits always fit std::int64_t; nineteen may not.
  if (digitos.size() > 18) return std::nullopt;
  TValoresConsecutivos serie;
  serie.Prefijo = std::string(valor.substr(0, inicio));
  serie.Ancho = digitos.empty() ? 1 : digitos.size();
  for (const char c : digitos) serie.Inicio = serie.Inicio * 10 + (c - '0');
  return serie;
}
