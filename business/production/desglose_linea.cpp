#include "business/production/desglose_linea.h"

#include <memory>
#include <utility>

#include "business/catalogue/articulo.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/pack.h"
#include "business/documents/pagina_documentos.h"
#include "business/lines/filas_valor.h"
#include "business/lines/linea_venta.h"
#include "business/production/filas_linea_produccion.h"
#include "platform/db/ibx.h"
#include "platform/rtl/text_helpers.h"

namespace {

// The value rows' columns a line's breakdown is built from, and the value
// row's DB_KEY where the read selects it.
constexpr std::string_view kCamposDesglose[] = {"DESGLOSE_",     "PROPIEDAD_",    "VALOR_",     "VALOR_LIN",
                                                "FACTOR_DESG_V", "FACTOR_DESG_C", "DBKEY_VALOR"};

// Whether the article's breakdowns are read without their missing combinations.
bool SinGenerar(TValoresLinea valores) { return valores != TValoresLinea::ProductoFormula; }

// The value row of `fila` (of no property on a line without value rows),
// ordered by its DB_KEY where the read selects it.
TFilaValor FilaValor(TIBCustomStatement& fila) {
  const TCamposFila campos(fila, kCamposDesglose);
  const auto doble = [&campos](std::size_t i) {
    const TField* f = campos.Buscar(i);
    return f != nullptr && !f->IsNull() ? f->AsDouble() : 0.0;
  };
  TFilaValor v;
  if (const TField* clave = campos.Buscar(6); clave != nullptr && !clave->IsNull()) v.orden = clave->AsBytes();
  v.propiedad = campos[1].AsString();
  v.valor = campos[2].AsString();
  v.valorLin = campos[3].AsString();
  v.desglose = campos[0].IsNull() ? 0 : campos[0].AsInteger();
  v.factor = doble(4);
  v.factorCompra = doble(5);
  return v;
}

bool ConDesglose(const TFilaValor& fila) { return fila.desglose > 0 || !Trim(fila.propiedad).empty(); }

}  // namespace

void LeerPackLinea(TLineaVenta& linea, TIBQuery& auxiliar, TPaginaDocumentos* pagina) {
  if (pagina != nullptr) {
    if (auto pack = pagina->Articulos().Pack(std::as_const(linea).GetArticulo().Datos().Articulo, auxiliar))
      linea.SetKit(std::move(pack));
    return;
  }
  auto pack = std::make_unique<TPack>();
  pack->SetArticulo(linea.GetArticulo().Datos().Articulo);
  if (!pack->Existe(auxiliar)) return;
  pack->Consultar(auxiliar);
  linea.SetKit(std::move(pack));
}

void LeerDesgloseLinea(TIBQuery& filas, TArticulo& articulo, TIBQuery& auxiliar, TValoresLinea valores,
                       TPaginaDocumentos* pagina) {
  // A page's rows hold several documents: the line is its document's key too.
  const TField* clave[] = {&filas.FieldByName("TIPO_"), &filas.FieldByName("SERIE_"), &filas.FieldByName("NUMERO_"),
                           &filas.FieldByName("NUM_LIN")};
  std::int32_t linea[4];
  for (int i = 0; i < 4; ++i) linea[i] = clave[i]->AsInteger();
  const auto deLaLinea = [&] {
    if (filas.Eof()) return false;
    for (int i = 0; i < 4; ++i)
      if (clave[i]->AsInteger() != linea[i]) return false;
    return true;
  };

  std::unique_ptr<TDesglose> desglose = EmpezarDesgloseLinea(filas, articulo, auxiliar, valores, pagina);
  for (; deLaLinea(); filas.Next())
    if (desglose) AgregarValorDesglose(*desglose, filas, articulo, valores);
  SeleccionarDesgloseLinea(std::move(desglose), articulo, auxiliar, valores, pagina);
}

bool FilaConDesglose(TIBCustomStatement& fila) { return ConDesglose(FilaValor(fila)); }

namespace {

// What a line's first row loads of its article, its article as it stands
// (`actual`), asking for it to change it (`propio`) only where the line takes
// properties or a breakdown: a page's line without one leaves an article it
// shares untouched. Whether the article has properties (the line may take a
// breakdown from its value rows).
template <class Propio>
bool PrepararArticulo(const TArticulo& actual, Propio propio, TIBQuery& auxiliar, TValoresLinea valores,
                      TPaginaDocumentos* pagina) {
  // With a page the article's properties and breakdowns stay the page's: the
  // line takes the properties only for the values it reads, and the breakdown
  // it selects (SeleccionarDesgloseLinea).
  const TArticulo* leido = &actual;
  if (pagina != nullptr) {
    leido = &pagina->PropiedadesYDesgloses(actual, SinGenerar(valores), auxiliar);
  } else {
    TArticulo& articulo = propio();
    articulo.CargarPropiedades(auxiliar);
    leido = &articulo;
  }
  if (leido->GetPropiedades().GetCount() == 0) return false;
  if (pagina == nullptr) propio().GetDesgloses().Cargar(auxiliar, SinGenerar(valores));
  return true;
}

// The breakdown a line's first value row `primera` names (null for none), its
// factors those of the row where the read has them (`factores`).
std::unique_ptr<TDesglose> DesgloseDeFila(const TFilaValor& primera, TArticulo& articulo, TIBQuery& auxiliar,
                                          TValoresLinea valores, TPaginaDocumentos* pagina, const bool (&factores)[2]) {
  if (!ConDesglose(primera)) return nullptr;
  if (pagina != nullptr)
    articulo.GetPropiedades().Copiar(
        pagina->PropiedadesYDesgloses(std::as_const(articulo), SinGenerar(valores), auxiliar).GetPropiedades());
  auto desglose = std::make_unique<TDesglose>();
  desglose->Datos().Desglose = primera.desglose;
  if (factores[0]) desglose->Datos().Factor = primera.factor;
  if (factores[1]) desglose->Datos().FactorCompra = primera.factorCompra;
  return desglose;
}

// Whether the read has the breakdown's factors.
void Factores(TIBCustomStatement& fila, bool (&factores)[2]) {
  const TCamposFila campos(fila, kCamposDesglose);
  factores[0] = campos.Buscar(4) != nullptr;
  factores[1] = campos.Buscar(5) != nullptr;
}

void AgregarValor(TDesglose& desglose, const TFilaValor& fila, TArticulo& articulo, TValoresLinea valores) {
  desglose.AgregarValor(articulo.GetPropiedades().NuevoValor(
      fila.propiedad, valores == TValoresLinea::Formula ? "0" : fila.valor, fila.valorLin));
}

}  // namespace

std::unique_ptr<TDesglose> EmpezarDesgloseLinea(TIBCustomStatement& fila, TArticulo& articulo, TIBQuery& auxiliar,
                                                TValoresLinea valores, TPaginaDocumentos* pagina) {
  if (!PrepararArticulo(
          articulo, [&articulo]() -> TArticulo& { return articulo; }, auxiliar, valores, pagina))
    return nullptr;
  bool factores[2];
  Factores(fila, factores);
  return DesgloseDeFila(FilaValor(fila), articulo, auxiliar, valores, pagina, factores);
}

void AgregarValorDesglose(TDesglose& desglose, TIBCustomStatement& fila, TArticulo& articulo, TValoresLinea valores) {
  AgregarValor(desglose, FilaValor(fila), articulo, valores);
}

void SeleccionarDesgloseLinea(std::unique_ptr<TDesglose> desglose, TArticulo& articulo, TIBQuery& auxiliar,
                              TValoresLinea valores, TPaginaDocumentos* pagina) {
  if (!desglose) return;
  const TCompararValores como =
      valores == TValoresLinea::Formula ? TCompararValores::Descripciones : TCompararValores::Codigos;
  if (pagina != nullptr) {
    // The page's breakdown it names, copied alone; else the one built, as a load selects it.
    const TConjuntoDesgloses& delArticulo =
        pagina->PropiedadesYDesgloses(articulo, SinGenerar(valores), auxiliar).GetDesgloses();
    if (const int i = delArticulo.BuscarDesglose(desglose.get(), como); i >= 0) {
      articulo.GetDesgloses().AgregarCopia(delArticulo.GetItem(i)).Datos().Seleccionado = true;
      return;
    }
  }
  articulo.GetDesgloses().SeleccionarLeido(std::move(desglose), como, auxiliar,
                                           pagina != nullptr ? &pagina->DesglosesConStock() : nullptr);
}

struct TLecturaLineasStock::TLineaLeida {
  TLineaVenta* linea;
  TValoresLinea valores;
  bool conPropiedades;  // its article has properties
  bool factores[2];     // the read has the breakdown's factors
  std::vector<TFilaValor> filas;  // its value rows as read
  std::unique_ptr<TDesglose> desglose;
};

TLecturaLineasStock::TLecturaLineasStock(TIBCustomStatement& fila, TPaginaDocumentos* pagina)
    : FPrivada(std::make_unique<TIBQuery>(fila.Database(), fila.Transaction())), FPagina(pagina) {}

TLecturaLineasStock::~TLecturaLineasStock() = default;

TIBQuery& TLecturaLineasStock::Privada() { return *FPrivada; }

void TLecturaLineasStock::Leer(TLineaVenta& linea, TIBCustomStatement& fila, bool primera, TValoresLinea valores) {
  if (primera) {
    LeerPackLinea(linea, *FPrivada, FPagina);
    TLineaLeida& leida = FLineas.emplace_back();
    leida.linea = &linea;
    leida.valores = valores;
    leida.conPropiedades = PrepararArticulo(
        std::as_const(linea).GetArticulo(), [&linea]() -> TArticulo& { return linea.GetArticulo(); }, *FPrivada,
        valores, FPagina);
    Factores(fila, leida.factores);
  }
  if (FLineas.empty() || FLineas.back().linea != &linea || !FLineas.back().conPropiedades) return;
  // A line without value rows has one row, of no property.
  if (!fila.FieldByName("PROPIEDAD_").IsNull()) FLineas.back().filas.push_back(FilaValor(fila));
}

void TLecturaLineasStock::Terminar() {
  // Each line's breakdown from its value rows in their DB_KEY's order (the
  // order its own load reads them in), then each selected.
  for (TLineaLeida& l : FLineas) {
    if (l.filas.empty()) continue;
    const std::vector<const TFilaValor*> orden = FilasEnOrden(l.filas);
    if (!ConDesglose(*orden.front())) continue;
    TArticulo& articulo = l.linea->GetArticulo();
    l.desglose = DesgloseDeFila(*orden.front(), articulo, *FPrivada, l.valores, FPagina, l.factores);
    for (const TFilaValor* f : orden) AgregarValor(*l.desglose, *f, articulo, l.valores);
  }
  for (TLineaLeida& l : FLineas)
    if (l.desglose)
      SeleccionarDesgloseLinea(std::move(l.desglose), l.linea->GetArticulo(), *FPrivada, l.valores, FPagina);
  FLineas.clear();
}
