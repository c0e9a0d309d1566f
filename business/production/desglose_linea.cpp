#include "business/production/desglose_linea.h"

#include <memory>
#include <utility>

#include "business/catalogue/articulo.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/pack.h"
#include "business/documents/pagina_documentos.h"
#include "business/lines/linea_venta.h"
#include "business/production/filas_linea_produccion.h"
#include "platform/db/ibx.h"
#include "platform/rtl/text_helpers.h"

namespace {

// The value rows' columns a line's breakdown is built from.
constexpr std::string_view kCamposDesglose[] = {"DESGLOSE_",  "PROPIEDAD_",    "VALOR_",
                                                "VALOR_LIN", "FACTOR_DESG_V", "FACTOR_DESG_C"};

// Whether the article's breakdowns are read without their missing combinations.
bool SinGenerar(TValoresLinea valores) { return valores != TValoresLinea::ProductoFormula; }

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

bool FilaConDesglose(TIBCustomStatement& fila) {
  const TCamposFila campos(fila, kCamposDesglose);
  const TField& numero = campos[0];
  return (!numero.IsNull() && numero.AsInteger() > 0) || !Trim(campos[1].AsString()).empty();
}

namespace {

// EmpezarDesgloseLinea over the line's article as it stands (`actual`), asking
// for it to change it (`propio`) only where the line takes properties or a
// breakdown: a page's line without one leaves an article it shares untouched.
template <class Propio>
std::unique_ptr<TDesglose> EmpezarDesglose(TIBCustomStatement& fila, const TArticulo& actual, Propio propio,
                                           TIBQuery& auxiliar, TValoresLinea valores, TPaginaDocumentos* pagina) {
  std::unique_ptr<TDesglose> desglose;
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
  if (leido->GetPropiedades().GetCount() > 0) {
    if (pagina == nullptr) propio().GetDesgloses().Cargar(auxiliar, SinGenerar(valores));
    if (FilaConDesglose(fila)) {
      if (pagina != nullptr) propio().GetPropiedades().Copiar(leido->GetPropiedades());
      const TCamposFila campos(fila, kCamposDesglose);
      const TField& numero = campos[0];
      desglose = std::make_unique<TDesglose>();
      desglose->Datos().Desglose = numero.IsNull() ? 0 : numero.AsInteger();
      if (const TField* f = campos.Buscar(4)) desglose->Datos().Factor = f->AsDouble();
      if (const TField* f = campos.Buscar(5)) desglose->Datos().FactorCompra = f->AsDouble();
    }
  }
  return desglose;
}

}  // namespace

std::unique_ptr<TDesglose> EmpezarDesgloseLinea(TIBCustomStatement& fila, TArticulo& articulo, TIBQuery& auxiliar,
                                                TValoresLinea valores, TPaginaDocumentos* pagina) {
  return EmpezarDesglose(
      fila, articulo, [&articulo]() -> TArticulo& { return articulo; }, auxiliar, valores, pagina);
}

void AgregarValorDesglose(TDesglose& desglose, TIBCustomStatement& fila, TArticulo& articulo, TValoresLinea valores) {
  const TCamposFila campos(fila, kCamposDesglose);
  desglose.AgregarValor(articulo.GetPropiedades().NuevoValor(
      campos[1].AsString(), valores == TValoresLinea::Formula ? "0" : campos[2].AsString(), campos[3].AsString()));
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

struct TLecturaLineasStock::TDesgloseLeido {
  TLineaVenta* linea;
  TValoresLinea valores;
  std::unique_ptr<TDesglose> desglose;
};

TLecturaLineasStock::TLecturaLineasStock(TIBCustomStatement& fila, TPaginaDocumentos* pagina)
    : FPrivada(std::make_unique<TIBQuery>(fila.Database(), fila.Transaction())), FPagina(pagina) {}

TLecturaLineasStock::~TLecturaLineasStock() = default;

TIBQuery& TLecturaLineasStock::Privada() { return *FPrivada; }

void TLecturaLineasStock::Leer(TLineaVenta& linea, TIBCustomStatement& fila, bool primera, TValoresLinea valores) {
  if (primera) {
    LeerPackLinea(linea, *FPrivada, FPagina);
    FDesgloses.push_back({&linea, valores,
                          EmpezarDesglose(
                              fila, std::as_const(linea).GetArticulo(),
                              [&linea]() -> TArticulo& { return linea.GetArticulo(); }, *FPrivada, valores, FPagina)});
  }
  if (FDesgloses.empty()) return;
  TDesgloseLeido& d = FDesgloses.back();
  if (d.linea == &linea && d.desglose) AgregarValorDesglose(*d.desglose, fila, linea.GetArticulo(), d.valores);
}

void TLecturaLineasStock::Terminar() {
  for (TDesgloseLeido& d : FDesgloses)
    if (d.desglose)
      SeleccionarDesgloseLinea(std::move(d.desglose), d.linea->GetArticulo(), *FPrivada, d.valores, FPagina);
  FDesgloses.clear();
}

