/*
 * Wraps the general number routines with Spanish conventions, for showing numbers and for reading
 * back what was typed.
 */
#include "desktop/numeros_es.h"

#include <algorithm>

std::string FormatoEs(std::string_view patron, double valor) { return FormatFloat(patron, valor, kSeparadoresEs); }

std::string FloatToStrEs(double valor) {
  std::string texto = FloatToStr(valor);
  std::replace(texto.begin(), texto.end(), '.', ',');
  return texto;
}

bool LeerNumeroEs(std::string_view texto, double& valor) {
  std::string limpio(texto);
  // "1.234,5" becomes "1234,5"; "1.5", having no comma, keeps its point and reads as one and a
  // half.
  if (limpio.find(',') != std::string::npos) std::erase(limpio, '.');
  return TryStrToFloat(limpio, valor);
}

std::string SinMoneda(std::string_view texto) {
  std::string out(texto);
  // The search resumes at the place of the removal, where the rest of the text has moved up.
  for (auto p = out.find(kSimboloMoneda); p != std::string::npos; p = out.find(kSimboloMoneda, p))
    out.erase(p, kSimboloMoneda.size());
  return out;
}

bool IsNumber(std::string_view texto) {
  double valor = 0;
  return LeerNumeroEs(SinMoneda(texto), valor);
}
