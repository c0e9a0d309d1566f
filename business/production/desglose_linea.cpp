#include "business/production/desglose_linea.h"

#include <memory>

#include "business/catalogue/articulo.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/pack.h"
#include "business/documents/pagina_venta.h"
#include "business/lines/linea_venta.h"
#include "platform/db/ibx.h"
#include "platform/rtl/text_helpers.h"

void LeerPackLinea(TLineaVenta& linea, TIBQuery& auxiliar, TPaginaVenta* pagina) {
  if (pagina != nullptr) {
    if (auto pack = pagina->Articulos().Pack(linea.GetArticulo().Datos().Articulo, auxiliar))
      linea.SetKit(std::move(pack));
    return;
  }
  auto pack = std::make_unique<TPack>();
  pack->SetArticulo(linea.GetArticulo().Datos().Articulo);
  if (!pack->Existe(auxiliar)) return;
  pack->Consultar(auxiliar);
  linea.SetKit(std::move(pack));
}

std::unique_ptr<TDesglose> EmpezarDesgloseLinea(TIBCustomStatement& fila, TArticulo& articulo, TIBQuery& auxiliar,
                                                TValoresLinea valores, TPaginaVenta* pagina) {
  std::unique_ptr<TDesglose> desglose;
  const bool sinGenerar = valores != TValoresLinea::ProductoFormula;
  if (pagina != nullptr)
    pagina->PropiedadesYDesgloses(articulo, sinGenerar, auxiliar);
  else
    articulo.CargarPropiedades(auxiliar);
  if (articulo.GetPropiedades().GetCount() > 0) {
    if (pagina == nullptr) articulo.GetDesgloses().Cargar(auxiliar, sinGenerar);
    const TField& numero = fila.FieldByName("DESGLOSE_");
    if ((!numero.IsNull() && numero.AsInteger() > 0) || !Trim(fila.FieldByName("PROPIEDAD_").AsString()).empty()) {
      desglose = std::make_unique<TDesglose>();
      desglose->Datos().Desglose = numero.IsNull() ? 0 : numero.AsInteger();
      if (const TField* f = fila.FindField("FACTOR_DESG_V")) desglose->Datos().Factor = f->AsDouble();
      if (const TField* f = fila.FindField("FACTOR_DESG_C")) desglose->Datos().FactorCompra = f->AsDouble();
    }
  }
  return desglose;
}

void AgregarValorDesgloseLinea(TDesglose* desglose, TArticulo& articulo, TIBCustomStatement& fila,
                               TValoresLinea valores) {
  if (desglose == nullptr) return;
  desglose->AgregarValor(articulo.GetPropiedades().NuevoValor(
      fila.FieldByName("PROPIEDAD_").AsString(),
      valores == TValoresLinea::Formula ? "0" : fila.FieldByName("VALOR_").AsString(),
      fila.FieldByName("VALOR_LIN").AsString()));
}

void TerminarDesgloseLinea(std::unique_ptr<TDesglose> desglose, TArticulo& articulo, TIBQuery& auxiliar,
                           TValoresLinea valores, TPaginaVenta* pagina) {
  if (!desglose) return;
  articulo.GetDesgloses().SeleccionarLeido(
      std::move(desglose),
      valores == TValoresLinea::Formula ? TCompararValores::Descripciones : TCompararValores::Codigos, auxiliar,
      pagina != nullptr ? &pagina->DesglosesConStock() : nullptr);
}

void LeerDesgloseLinea(TIBQuery& filas, TArticulo& articulo, TIBQuery& auxiliar, TValoresLinea valores,
                       TPaginaVenta* pagina) {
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
  for (; deLaLinea(); filas.Next()) AgregarValorDesgloseLinea(desglose.get(), articulo, filas, valores);
  TerminarDesgloseLinea(std::move(desglose), articulo, auxiliar, valores, pagina);
}
