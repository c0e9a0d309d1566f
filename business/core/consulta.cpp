#include "business/core/consulta.h"

#include <stdexcept>

#include "platform/db/ibx.h"
#include "platform/rtl/text_helpers.h"

namespace {

std::size_t Caracteres(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

std::string TConsulta::Marcar(std::string_view sql, std::span<const TValorSQL> valores) {
  std::string texto;
  std::vector<TParametro> nuevos;
  auto valor = valores.begin();
  std::size_t desde = 0;
  for (std::size_t p = sql.find(":?"); p != std::string_view::npos; p = sql.find(":?", desde)) {
    if (valor == valores.end()) throw std::logic_error("TConsulta: more :? marks than values in " + std::string(sql));
    const std::string nombre = "P" + std::to_string(FParametros.size() + nuevos.size() + 1);
    texto.append(sql.substr(desde, p - desde)).append(":").append(nombre);
    nuevos.push_back({nombre, *valor++});
    desde = p + 2;
  }
  if (valor != valores.end()) throw std::logic_error("TConsulta: more values than :? marks in " + std::string(sql));
  texto.append(sql.substr(desde));
  FParametros.insert(FParametros.end(), nuevos.begin(), nuevos.end());
  return texto;
}

TConsulta& TConsulta::Linea(std::string_view sql, std::initializer_list<TValorSQL> valores) {
  FLineas.push_back(Marcar(sql, {valores.begin(), valores.size()}));
  return *this;
}

TConsulta& TConsulta::Lista(std::string_view antes, const std::vector<TValorSQL>& valores, std::string_view despues) {
  std::string sql(antes);
  for (std::size_t i = 0; i < valores.size(); ++i) sql += i == 0 ? ":?" : ", :?";
  sql += despues;
  FLineas.push_back(Marcar(sql, valores));
  return *this;
}

TConsulta& TConsulta::Si(bool condicion, std::string_view sql, std::initializer_list<TValorSQL> valores) {
  if (condicion) Linea(sql, valores);
  return *this;
}

TConsulta& TConsulta::CodigosEn(std::string_view columna, const std::vector<std::string>& codigos) {
  if (codigos.empty()) return *this;
  Linea(" and ( 1=0 ");
  const std::string comparacion = " OR UPPER(" + std::string(columna) + ")=UPPER(CAST(:? AS VARCHAR(" +
                                  std::to_string(kLongitudMaximaCodigo) + ")))";
  for (const std::string& codigo : codigos)
    if (Caracteres(codigo) <= kLongitudMaximaCodigo) Linea(comparacion, {TValorSQL::Texto(codigo)});
  return Linea(" )");
}

TConsulta& TConsulta::CodigosEnTexto(std::string_view columna, std::string_view textoComas) {
  return CodigosEn(columna, SplitCommaText(textoComas));
}

TConsulta& TConsulta::TextoIgual(std::string_view columna, const std::string& valor) {
  if (Caracteres(valor) > kLongitudMaximaCodigo) return Linea(" 1=0 ");
  return Linea(std::string(columna) + " = CAST(:? AS VARCHAR(" + std::to_string(kLongitudMaximaCodigo) + "))",
               {TValorSQL::Texto(valor)});
}

std::string TConsulta::Texto() const {
  std::string texto;
  for (const std::string& l : FLineas) {
    if (!texto.empty()) texto += '\n';
    texto += l;
  }
  return texto;
}

void TConsulta::Preparar(TIBCustomStatement& sentencia) const {
  sentencia.SQL().SetText(Texto());
  for (const TParametro& p : FParametros) EnlazarCampo(sentencia.ParamByName(p.nombre), p.valor.valor, p.valor.tipo);
}

void TConsulta::Abrir(TIBQuery& query) const {
  query.Close();
  Preparar(query);
  query.Open();
}

void TConsulta::Ejecutar(TIBSQL& sentencia) const {
  sentencia.Close();
  Preparar(sentencia);
  TIBTransaction* t = sentencia.Transaction();
  if (t != nullptr && !t->InTransaction()) t->StartTransaction();
  sentencia.ExecQuery();
}
