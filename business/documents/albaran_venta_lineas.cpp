// TAlbaranVenta's reader of its lines' rows (the lines' declared load,
// TLecturaDetalle): each line joined with its article, VAT types, unit, property
// values with their breakdown, e-invoice data, intrastat row and offer type (a
// page's rows without the article's columns, its article's row read apart once
// per article, TArticulosPagina::Fila).
// Every row of one NUM_LIN feeds one line, its value rows in any order (a page
// reads them unsorted), made its breakdown in the order of their property codes
// once the document's rows are read; the article is left-joined, so a line
// whose article row is gone still loads. Per line, only the offer and a new
// breakdown's stock are read apart; the article's properties and pack once per
// article (TArticulosPagina).
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/pack.h"
#include "business/catalogue/propiedad.h"
#include "business/core/avisos.h"
#include "business/core/objeto_gestion.h"
#include "business/documents/articulos_pagina.h"
#include "business/documents/pagina_documentos.h"
#include "business/documents/albaran_venta.h"
#include "business/lines/filas_linea_almacen.h"
#include "business/lines/oferta_linea.h"
#include "platform/rtl/text_helpers.h"
#include "platform/rtl/win1252.h"

namespace {

double Doble(TIBCustomStatement& fila, const char* columna) {
  const TField& f = fila.FieldByName(columna);
  return f.IsNull() ? 0 : f.AsDouble();
}

std::int32_t Entero(TIBCustomStatement& fila, const char* columna) {
  const TField& f = fila.FieldByName(columna);
  return f.IsNull() ? 0 : f.AsInteger();
}

// The line's quantity by the document's type: an order's ordered and a note's
// served quantity where positive.
void CantidadSegunTipo(TDatosLineaAlmacen& l, std::int32_t tipo) {
  switch (tipo) {
    case TDocumento::kTipoPresupuesto: break;
    case TDocumento::kTipoPedido:
      if (l.CantPedida > 0) l.Cantidad = l.CantPedida;
      break;
    case TDocumento::kTipoAlbaran:
      if (l.CantServida > 0) l.Cantidad = l.CantServida;
      break;
    default: break;
  }
}

// Appends to `clave` what a line's own columns give its article besides its
// article's columns (TArticulo::ClaveDeFilaLinea): its classification, cost
// price, rates and factor.
bool ClaveArticuloDeLinea(TIBCustomStatement& fila, std::string& clave) {
  for (const char* columna : {"SUBFAMILIA_", "FAMILIA_", "PROVEEDOR_"}) {
    const TField* campo = fila.FindField(columna);
    if (campo != nullptr && !campo->IsNull()) clave += campo->AsString();
    clave += '\x1f';
  }
  for (const char* columna : {"PRECIOCOSTE", "IVA", "RECARGO", "FACTORV"}) {
    const TField* campo = fila.FindField(columna);
    if (campo == nullptr) return false;
    if (!campo->IsNull()) {
      const double valor = campo->AsDouble();
      clave.append(reinterpret_cast<const char*>(&valor), sizeof valor);
    }
    clave += '\x1f';
  }
  return true;
}

}  // namespace

void TAlbaranVenta::LeerFilaLinea(TLineaAlmacen& linea, TIBCustomStatement& fila, bool primera) {
  // A load's first line starts afresh (a load that failed half-way leaves nothing behind).
  if (primera && Lineas().GetCount() == 0) FLectura.reset();
  if (!FLectura) FLectura = std::make_unique<TLecturaLineas>(fila.Database(), fila.Transaction());
  GuardarValorFila(linea, fila, primera);
  if (!primera) return;
  const std::int32_t tipo = Datos().Tipo;
  TIBQuery& privada = FLectura->privada;
  TArticulosPagina& articulos = FPagina != nullptr ? FPagina->Articulos() : FLectura->propio;
  TDatosLineaAlmacen& l = linea.Datos();
  // A page's lines whose rows give their article the same values share one: the
  // first of them reads it in full and gives it to the others.
  std::string clave;
  if (FPagina != nullptr) {
    const TField& codigo = fila.FieldByName("ARTICULO_");
    clave = codigo.IsNull() ? std::string("\x1f") : codigo.AsString() + '\x1f';
    if (!TArticulo::ClaveDeFilaLinea(fila, clave) || !ClaveArticuloDeLinea(fila, clave)) clave.clear();
  }
  if (auto compartido = clave.empty() ? nullptr : articulos.DeLineas(clave)) {
    linea.CompartirArticulo(std::move(compartido));
    // What the line's own columns give its article is the shared one's already.
    TLineaAlmacen::Declaracion().Leer(linea, fila, {}, static_cast<int>(TLado::Venta));
  } else {
    TArticulo& articulo = linea.GetArticulo();
    // The article's own columns first; the line's, read after, win. A page's line
    // rows hold the line alone: the article is a copy of the page's, read once
    // from the page's row of it, then reads from the line's row what a joined row
    // would have given first.
    bool porCajas = false;
    bool avisado = false;
    if (FPagina != nullptr) {
      const TArticulosPagina::TLeido& leido = articulos.Leido(fila);
      articulo.CopiarDeFila(leido.articulo);
      porCajas = leido.porCajas;
      try {
        if (!leido.error.empty()) throw std::runtime_error(leido.error);
        articulo.LeerDeFilaLinea(fila);
      } catch (const std::exception& e) {
        Avisar(TNivelLog::Excepcion, GetDescripcion() + ": " + e.what());
        avisado = true;
      }
    } else {
      try {
        articulo.LeerDeDataSet(fila);
      } catch (const std::exception& e) {
        Avisar(TNivelLog::Excepcion, GetDescripcion() + ": " + e.what());
      }
      porCajas = fila.FieldByName("PORCAJAS").AsString() == "S";
    }
    TLineaAlmacen::Declaracion().Leer(linea, fila, {}, static_cast<int>(TLado::Venta));
    TArticulo& propio = linea.GetArticulo();
    propio.GetMagnitud()->Datos().PorCajas = porCajas;
    propio.Datos().Factor = Doble(fila, "factorv");
    articulos.CargarPropiedades(propio, privada);
    if (!clave.empty() && !avisado) articulos.Compartir(clave, linea.PublicarArticulo());
  }
  const TArticulo& articulo = std::as_const(linea).GetArticulo();
  // The line's own intrastat row, or its having none: what a write keeps.
  linea.Intrastat().Limpiar();
  if (!fila.FieldByName("ILIN_ES").IsNull())
    TIntrastatLinea::Declaracion().Leer(linea.Intrastat().Agregar(std::make_unique<TIntrastatLinea>()), fila, "ILIN_");
  linea.Intrastat().SetCargado(true);
  linea.CodigoVendedor() = Datos().CodVendedor;
  // A page's line names the note's warehouse alone; a note loaded on its own
  // holds a copy of it.
  if (FPagina != nullptr)
    linea.CodigoAlmacen() = GetAlmacen().Datos().Almacen;
  else
    linea.GetAlmacen().Copiar(GetAlmacen());
  linea.LeerManoObra(fila);
  CantidadSegunTipo(l, tipo);
  if (tipo != kTipoPresupuesto) l.Pedido = 1;
  linea.SetOferta(nullptr);
  const TField& oferta = fila.FieldByName("oferta_");
  const TField& tipoOferta = fila.FieldByName("tipo_oferta");
  if (!oferta.IsNull() && !tipoOferta.IsNull()) {
    if (FPagina == nullptr) {
      linea.SetOferta(CargarOfertaLinea(tipoOferta.AsInteger(), oferta.AsInteger(), privada));
    } else if (auto deLectura = FPagina->OfertaDeLectura(tipoOferta.AsInteger(), oferta.AsInteger())) {
      // Read once for the whole read's lines.
      linea.SetOferta(std::move(deLectura));
    } else if (auto leida = NuevaOfertaLinea(tipoOferta.AsInteger(), oferta.AsInteger())) {
      // Read with the offers of the page's other lines: every offer is a
      // business object (pricing/oferta.h).
      FPagina->PedirEnSitio(dynamic_cast<TObjetoGestion&>(*leida));
      linea.SetOferta(std::move(leida));
    }
  }
  if (auto pack = articulos.Pack(articulo.Datos().Articulo, privada)) linea.SetKit(std::move(pack));
  l.BultosLin = Entero(fila, "BULTOSLIN");

  TFACeLinea face;
  TFACeLinea::Declaracion().Leer(face, fila);
  l.FACe = face.Datos();
}

void TAlbaranVenta::GuardarValorFila(TLineaAlmacen& linea, TIBCustomStatement& fila, bool primera) {
  if (primera) FLectura->valores.emplace_back(&linea, std::vector<TFilaValor>());
  // A line without value rows has one row, of no property.
  const TField& propiedad = fila.FieldByName("PROPIEDAD_");
  if (propiedad.IsNull()) return;
  // A page's rows in the database's order of their codes; a document's own
  // read sorts them itself.
  std::string orden = FPagina != nullptr ? Utf8ToWin1252(propiedad.AsString()) : std::string();
  FLectura->valores.back().second.push_back({std::move(orden), propiedad.AsString(),
                                             fila.FieldByName("VALOR_").AsString(),
                                             fila.FieldByName("VALOR_LIN").AsString(), Entero(fila, "DESGLOSE_"),
                                             Doble(fila, "FACTORV"), Doble(fila, "FACTOR_DESG_C"),
                                             Doble(fila, "PORTASA_DESG"), Doble(fila, "IMPTASA_DESG")});
}

void TAlbaranVenta::DesglosesDeValores() {
  for (auto& [linea, filas] : FLectura->valores) {
    if (filas.empty()) continue;
    const std::vector<const TFilaValor*> orden = FilasEnOrden(filas);
    const TArticulo& articulo = std::as_const(*linea).GetArticulo();
    const TFilaValor& primera = *orden.front();
    if (articulo.GetPropiedades().GetCount() == 0 || (primera.desglose <= 0 && Trim(primera.propiedad).empty()))
      continue;
    auto desglose = std::make_unique<TDesglose>();
    TDatosDesglose& dd = desglose->Datos();
    dd.Desglose = primera.desglose;
    dd.Factor = primera.factor;
    dd.FactorCompra = primera.factorCompra;
    dd.PorTasa = primera.porTasa;
    dd.ImpTasa = primera.impTasa;
    for (const TFilaValor* fila : orden) AgregarValorFila(*desglose, articulo, *fila);
    FLectura->desgloses.emplace_back(linea, std::move(desglose));
  }
  FLectura->valores.clear();
}

void TAlbaranVenta::AgregarValorFila(TDesglose& desglose, const TArticulo& articulo,
                                     const TFilaValor& fila) {
  auto valor = std::make_unique<TValorPropiedad>();
  TPropiedad& propiedad = valor->CrearPropiedad();
  propiedad.Datos().Propiedad = fila.propiedad;
  if (const int i = articulo.GetPropiedades().Buscar(propiedad); i >= 0) {
    const TDatosPropiedad& suya = articulo.GetPropiedades().GetPropiedad(i).Datos();
    propiedad.Datos().Nombre = suya.Nombre;
    propiedad.Datos().Descripcion = suya.Descripcion;
    propiedad.Datos().ValoresVariables = suya.ValoresVariables;
  }
  valor->Datos().Valor = fila.valor;
  valor->Datos().Descripcion = fila.valorLin;
  desglose.AgregarValor(std::move(valor));
}

bool TAlbaranVenta::TerminarLineas() {
  if (FLectura) {
    DesglosesDeValores();
    // Each line's breakdown selected on its article; a breakdown the article did
    // not list is the stored one the line names. A page's lines leave the
    // breakdown's stock to the page.
    for (auto& [linea, desglose] : FLectura->desgloses) {
      TArticulo& articulo = linea->GetArticulo();
      TDesglose* nuevo = SeleccionarDesglose(articulo, std::move(desglose));
      if (nuevo == nullptr) continue;
      nuevo->SetNuevo(false);
      nuevo->SetCargado(true);
      nuevo->SetArticulo(&articulo);
      if (!articulo.Datos().AfectaStock) continue;
      if (FPagina != nullptr)
        FPagina->DesglosesConStock().push_back(nuevo);
      else
        nuevo->CargarStock(FLectura->privada);
    }
    FLectura.reset();
  }
  TrasLeerLineas();
  // An order's loader reads on with the lines' statement.
  return Datos().Tipo == kTipoPedido;
}
