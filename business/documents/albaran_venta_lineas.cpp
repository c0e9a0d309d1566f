// TAlbaranVenta::CargarLineas: the lines of a sales document from one query that
// joins each line with its article, VAT types, unit, property values with their
// breakdown, e-invoice data, intrastat row and offer type. Every row of one NUM_LIN feeds one
// line; the article is left-joined, so a line whose article row is gone still
// loads. Per line, only the offer and a new breakdown's stock are read apart; the
// article's properties and pack once per article (TArticulosPagina).
#include <functional>
#include <memory>
#include <string>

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
#include "business/documents/albaran_venta_sql.h"
#include "business/lines/filas_linea_almacen.h"
#include "business/lines/oferta_linea.h"
#include "platform/rtl/text_helpers.h"

const char* const albaran_venta_sql::kLineas =
    "SELECT L.*, A.*,I.*,IC.*,IVT.*,ICT.*,M.*,V.*,D.FACTOR AS FACTOR_DESG_V,D.FACTORCOMPRA AS FACTOR_DESG_C, "
    "D.PORTASA AS PORTASA_DESG, D.IMPTASA AS IMPTASA_DESG,F.*, O.TIPO_ AS TIPO_OFERTA, IT.ES AS ILIN_ES, "
    "IT.CONDICIONES_ AS ILIN_CONDICIONES_, IT.NATURALEZA_ AS ILIN_NATURALEZA_, IT.TRANSPORTE_ AS ILIN_TRANSPORTE_, "
    "IT.PUERTO_ AS ILIN_PUERTO_, IT.REG_ AS ILIN_REG_, IT.CN8_ AS ILIN_CN8_\n"
    "FROM LINEASALIDA L LEFT OUTER JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_\n"
    "LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_ \n"
    "LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_=IC.IVA_ \n"
    "LEFT OUTER JOIN IVA IVT ON A.IVAVENTATASAS_=IVT.IVA_ \n"
    "LEFT OUTER JOIN IVA ICT ON A.IVACOMPRATASAS_=ICT.IVA_ \n"
    "LEFT OUTER JOIN MAGNITUD M ON A.MAGNITUD_=M.MAGNITUD_ LEFT OUTER JOIN VAL_PROP_LIN_SAL V ON (L.TIPO_=V.TIPO_ AND "
    "L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN AND L.ARTICULO_=V.ARTICULO_)\n"
    "LEFT OUTER JOIN DESGLOSE D ON (V.DESGLOSE_=D.DESGLOSE_ AND L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND "
    "L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN AND L.ARTICULO_=D.ARTICULO_)\n"
    "LEFT OUTER JOIN FACE_AMP_LIN_FAC F ON (L.TIPO_=F.TIPO_ AND L.SERIE_=F.SERIE_ AND L.NUMERO_=F.NUMERO_ AND "
    "L.NUM_LIN=F.NUM_LIN)\n"
    "LEFT OUTER JOIN OFERTA O ON O.OFERTA_=L.OFERTA_\n"
    "LEFT OUTER JOIN INTST_DECLARACION IT ON (IT.ES='S' AND L.TIPO_=IT.TIPO_ AND L.SERIE_=IT.SERIE_ AND "
    "L.NUMERO_=IT.NUMERO_ AND L.NUM_LIN=IT.NUM_LIN)\n";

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

// The value rows of the current line (from the current row while NUM_LIN stays)
// as its selected breakdown; the query ends on the next line's first row.
// A page's lines leave the breakdown's stock to the page (`pagina`, null for none).
template <class F>
void LeerDesglose(F& query, TLineaAlmacen& linea, TIBQuery& privada, const std::function<bool()>& propia,
                  TPaginaDocumentos* pagina) {
  TArticulo& articulo = linea.GetArticulo();
  auto desglose = std::make_unique<TDesglose>();
  TDatosDesglose& dd = desglose->Datos();
  dd.Desglose = Entero(query, "DESGLOSE_");
  dd.Factor = Doble(query, "FACTORV");
  dd.FactorCompra = Doble(query, "FACTOR_DESG_C");
  dd.PorTasa = Doble(query, "PORTASA_DESG");
  dd.ImpTasa = Doble(query, "IMPTASA_DESG");
  const std::int32_t numLin = Entero(query, "NUM_LIN");
  for (; !query.Eof() && Entero(query, "NUM_LIN") == numLin && propia(); query.Next()) {
    auto valor = std::make_unique<TValorPropiedad>();
    TPropiedad& propiedad = valor->CrearPropiedad();
    propiedad.Datos().Propiedad = query.FieldByName("PROPIEDAD_").AsString();
    if (const int i = articulo.GetPropiedades().Buscar(propiedad); i >= 0) {
      const TDatosPropiedad& suya = articulo.GetPropiedades().GetPropiedad(i).Datos();
      propiedad.Datos().Nombre = suya.Nombre;
      propiedad.Datos().Descripcion = suya.Descripcion;
      propiedad.Datos().ValoresVariables = suya.ValoresVariables;
    }
    valor->Datos().Valor = query.FieldByName("VALOR_").AsString();
    valor->Datos().Descripcion = query.FieldByName("VALOR_LIN").AsString();
    desglose->AgregarValor(std::move(valor));
  }
  if (TDesglose* nuevo = SeleccionarDesglose(articulo, std::move(desglose))) {
    // A breakdown the article did not list is the stored one the line names.
    nuevo->SetNuevo(false);
    nuevo->SetCargado(true);
    nuevo->SetArticulo(&articulo);
    if (!articulo.Datos().AfectaStock) return;
    if (pagina != nullptr)
      pagina->DesglosesConStock().push_back(nuevo);
    else
      nuevo->CargarStock(privada);
  }
}

}  // namespace

int TAlbaranVenta::CargarLineas(TIBQuery& query) {
  LimpiarLineas();
  const std::int32_t tipo = Datos().Tipo;
  query.Close();
  query.SQL().Clear();
  query.SQL().SetText(std::string(albaran_venta_sql::kLineas) +
                      "WHERE L.NUMERO_ = :NUMERO_ AND L.SERIE_ = :SERIE_ AND L.TIPO_ = :TIPO_ "
                      "ORDER BY L.NUM_LIN ASC, V.PROPIEDAD_ ASC");
  query.ParamByName("NUMERO_").SetAsInteger(Datos().Numero);
  query.ParamByName("SERIE_").SetAsInteger(GetSerie().Datos().Serie);
  query.ParamByName("TIPO_").SetAsInteger(tipo);
  if (!query.Prepared()) query.Prepare();
  query.Open();
  LeerLineas(query, [] { return true; });
  const int filas = query.RecordCount();
  if (tipo != kTipoPedido) query.Close();
  TrasLeerLineas();
  return filas;
}

template <class F>
void TAlbaranVenta::LeerLineas(F& query, const std::function<bool()>& propia) {
  if (query.Eof() || !propia()) return;
  const std::int32_t tipo = Datos().Tipo;
  TIBQuery privada(query.Database(), query.Transaction());
  // Without a page, the document's own memo: each article is read once.
  TArticulosPagina propio;
  TArticulosPagina& articulos = FPagina != nullptr ? FPagina->Articulos() : propio;
  const TDeclaracion& declaracion = TLineaAlmacen::Declaracion();
  const int variante = static_cast<int>(TLado::Venta);
  while (!query.Eof() && propia()) {
    auto nueva = std::make_unique<TLineaAlmacen>();
    TLineaAlmacen& linea = *nueva;
    VincularLinea(linea);
    TDatosLineaAlmacen& l = linea.Datos();
    TArticulo& articulo = linea.GetArticulo();
    // The article's own columns first; the line's, read after, win.
    try {
      articulo.LeerDeDataSet(query);
    } catch (const std::exception& e) {
      Avisar(TNivelLog::Excepcion, GetDescripcion() + ": " + e.what());
    }
    declaracion.Leer(linea, query, {}, variante);
    // The line's own intrastat row, or its having none: what a write keeps.
    linea.Intrastat().Limpiar();
    if (!query.FieldByName("ILIN_ES").IsNull())
      TIntrastatLinea::Declaracion().Leer(linea.Intrastat().Agregar(std::make_unique<TIntrastatLinea>()), query,
                                          "ILIN_");
    linea.Intrastat().SetCargado(true);
    if (!linea.GetErrorLectura().empty()) MarcarErrorLectura(linea.GetErrorLectura());
    articulo.GetMagnitud()->Datos().PorCajas = query.FieldByName("PORCAJAS").AsString() == "S";
    articulo.Datos().Factor = Doble(query, "factorv");
    linea.GetVendedor().DatosUsuario().Vendedor = Datos().CodVendedor;
    linea.GetAlmacen().Copiar(GetAlmacen());
    linea.LeerManoObra(query);
    CantidadSegunTipo(l, tipo);
    if (tipo != kTipoPresupuesto) l.Pedido = 1;
    linea.SetOferta(nullptr);
    const TField& oferta = query.FieldByName("oferta_");
    const TField& tipoOferta = query.FieldByName("tipo_oferta");
    if (!oferta.IsNull() && !tipoOferta.IsNull()) {
      if (FPagina == nullptr) {
        linea.SetOferta(CargarOfertaLinea(tipoOferta.AsInteger(), oferta.AsInteger(), privada));
      } else if (auto leida = NuevaOfertaLinea(tipoOferta.AsInteger(), oferta.AsInteger())) {
        // Read with the offers of the page's other lines: every offer is a
        // business object (pricing/oferta.h).
        FPagina->PedirEnSitio(dynamic_cast<TObjetoGestion&>(*leida));
        linea.SetOferta(std::move(leida));
      }
    }
    if (auto pack = articulos.Pack(articulo.Datos().Articulo, privada)) linea.SetKit(std::move(pack));
    l.BultosLin = Entero(query, "BULTOSLIN");
    articulos.CargarPropiedades(articulo, privada);

    TFACeLinea face;
    TFACeLinea::Declaracion().Leer(face, query);
    l.FACe = face.Datos();

    const std::int32_t numLin = l.NumLin;
    const bool conDesglose = articulo.GetPropiedades().GetCount() > 0 &&
                             (Entero(query, "DESGLOSE_") > 0 || !Trim(query.FieldByName("PROPIEDAD_").AsString()).empty());
    if (conDesglose)
      LeerDesglose(query, linea, privada, propia, FPagina);
    else
      while (!query.Eof() && Entero(query, "NUM_LIN") == numLin && propia()) query.Next();
    Lineas().AgregarLeido(std::move(nueva), numLin);
  }
}

template void TAlbaranVenta::LeerLineas(TIBQuery&, const std::function<bool()>&);
template void TAlbaranVenta::LeerLineas(TIBSQL&, const std::function<bool()>&);
