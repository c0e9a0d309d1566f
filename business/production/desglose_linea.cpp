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

  std::unique_ptr<TDesglose> desglose;
  const bool sinGenerar = valores != TValoresLinea::ProductoFormula;
  if (pagina != nullptr)
    pagina->PropiedadesYDesgloses(articulo, sinGenerar, auxiliar);
  else
    articulo.CargarPropiedades(auxiliar);
  if (articulo.GetPropiedades().GetCount() > 0) {
    if (pagina == nullptr) articulo.GetDesgloses().Cargar(auxiliar, sinGenerar);
    const TField& numero = filas.FieldByName("DESGLOSE_");
    if ((!numero.IsNull() && numero.AsInteger() > 0) || !Trim(filas.FieldByName("PROPIEDAD_").AsString()).empty()) {
      desglose = std::make_unique<TDesglose>();
      desglose->Datos().Desglose = numero.IsNull() ? 0 : numero.AsInteger();
      if (const TField* f = filas.FindField("FACTOR_DESG_V")) desglose->Datos().Factor = f->AsDouble();
      if (const TField* f = filas.FindField("FACTOR_DESG_C")) desglose->Datos().FactorCompra = f->AsDouble();
    }
  }
  for (; deLaLinea(); filas.Next()) {
    if (!desglose) continue;
    desglose->AgregarValor(articulo.GetPropiedades().NuevoValor(
        filas.FieldByName("PROPIEDAD_").AsString(),
        valores == TValoresLinea::Formula ? "0" : filas.FieldByName("VALOR_").AsString(),
        filas.FieldByName("VALOR_LIN").AsString()));
  }
  if (!desglose) return;

  articulo.GetDesgloses().SeleccionarLeido(
      std::move(desglose),
      valores == TValoresLinea::Formula ? TCompararValores::Descripciones : TCompararValores::Codigos, auxiliar,
      pagina != nullptr ? &pagina->DesglosesConStock() : nullptr);
}
