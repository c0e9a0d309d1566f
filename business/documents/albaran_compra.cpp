// The purchase delivery note: its declaration and its loads.
#include "business/documents/albaran_compra.h"

#include <cmath>
#include <exception>
#include <map>
#include <string>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/pack.h"
#include "business/core/ficheros.h"
#include "business/documents/factura_del_albaran.h"
#include "business/parties/forma_envio.h"
#include "business/parties/posible_proveedor.h"
#include "business/parties/proveedor.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text_helpers.h"

namespace {

using A = TAlbaranCompra;
using T = TTipoColumna;

void Nada(A&, const TValorCampo&) {}

// The header with its payment and shipping forms.
// One row per stored line with its article, VAT types and unit (a line whose
// article is gone keeps its own columns), and the factors of the breakdown its
// property values name. The line's own columns come first, so a name both hold
// reads the line's; CANT_SERVIDA reads rounded.
constexpr const char* kArticulos =
    "SELECT ROUND(L.CANT_SERVIDA,10) AS CANT_SERVIDA, L.*, A.*,I.*,I.IVA_ AS ARTIVAVENTA_, IC.*,IC.IVA_ AS "
    "ARTIVACOMPRA_,IVT.*,ICT.*,M.*,D.FACTOR AS FACTOR_DESG_V,D.FACTORCOMPRA AS FACTOR_DESG_C, D.PORTASA AS "
    "PORTASA_DESG, D.IMPTASA AS IMPTASA_DESG, A.ARTICULO_ AS ARTICULO_GUARDADO\n"
    "FROM LINEAENTRADA L LEFT OUTER JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_\n"
    "LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_ \n"
    "LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_=IC.IVA_ \n"
    "LEFT OUTER JOIN IVA IVT ON A.IVAVENTATASAS_=IVT.IVA_ \n"
    "LEFT OUTER JOIN IVA ICT ON A.IVACOMPRATASAS_=ICT.IVA_ \n"
    "LEFT OUTER JOIN MAGNITUD M ON A.MAGNITUD_=M.MAGNITUD_\n"
    "LEFT OUTER JOIN DESGLOSE D ON D.ARTICULO_=L.ARTICULO_ AND D.DESGLOSE_=(SELECT MIN(V.DESGLOSE_) FROM "
    "VAL_PROP_LIN_ENT V WHERE V.TIPO_=L.TIPO_ AND V.SERIE_=L.SERIE_ AND V.NUMERO_=L.NUMERO_ AND V.NUM_LIN=L.NUM_LIN)\n"
    "WHERE L.NUMERO_ = :NUMERO_ AND L.SERIE_ = :SERIE_ AND L.TIPO_ = :TIPO_ \n"
    "ORDER BY L.NUM_LIN ASC";

double Doble(TIBCustomStatement& fila, const char* columna) {
  const TField* f = fila.FindField(columna);
  return f == nullptr || f->IsNull() ? 0 : f->AsDouble();
}

std::int32_t Entero(TIBCustomStatement& fila, const char* columna) {
  const TField* f = fila.FindField(columna);
  return f == nullptr || f->IsNull() ? 0 : f->AsInteger();
}

std::string Texto(TIBCustomStatement& fila, const char* columna) {
  const TField* f = fila.FindField(columna);
  return f == nullptr || f->IsNull() ? std::string() : f->AsString();
}

// The VAT types a load names, each read once.
class TIvasCargados {
 public:
  explicit TIvasCargados(TIBQuery& query) : FQuery(query) {}
  void Cargar(TIva& iva, std::int32_t codigo) {
    auto [it, nuevo] = FIvas.try_emplace(codigo);
    if (nuevo) {
      it->second.Datos().Iva = codigo;
      it->second.Consultar(FQuery);
    }
    iva.Copiar(it->second);
  }

 private:
  TIBQuery& FQuery;
  std::map<std::int32_t, TIva> FIvas;
};

// The line's article as the row holds it, the quantity of the document's kind,
// the document's seller and warehouse, its pack and its article's properties.
void LeerLineaArticulo(const TAlbaranCompra& documento, TLineaAlmacen& linea, TIBCustomStatement& fila,
                       TIBQuery& aux, TIvasCargados& ivas) {
  TArticulo& articulo = linea.GetArticulo();
  TDatosLineaAlmacen& d = linea.Datos();
  const TField* propio = fila.FindField("ARTIVAVENTA_");
  // A line whose article is gone keeps the codes its own row gave it.
  if (!Texto(fila, "ARTICULO_GUARDADO").empty()) articulo.LeerDeDataSet(fila);
  if (propio != nullptr && !propio->IsNull()) ivas.Cargar(*articulo.GetIva(), propio->AsInteger());
  if (const TField* compra = fila.FindField("ARTIVACOMPRA_"); compra != nullptr && !compra->IsNull())
    ivas.Cargar(articulo.GetIvaCompra(), compra->AsInteger());
  articulo.GetMagnitud()->Datos().Magnitud = Texto(fila, "MAGNITUD_");
  articulo.GetMagnitud()->Datos().PorCajas = Texto(fila, "PORCAJAS") == "S";
  // The line's own VAT is the article's purchase VAT type.
  TDatosIva& iva = articulo.GetIvaCompra().Datos();
  iva.Iva = Entero(fila, "IVA_");
  iva.PorIva = Doble(fila, "IVA");
  iva.PorRec = Doble(fila, "RECARGO");
  articulo.GetSubFamilia()->Datos().SubFamilia = Texto(fila, "SUBFAMILIA_");
  articulo.GetFamilia()->Datos().Familia = Texto(fila, "FAMILIA_");
  articulo.GetProveedor()->Datos().Proveedor = Texto(fila, "PROVEEDOR_");
  articulo.Datos().FactorCompra = Doble(fila, "FACTORC");
  linea.GetVendedor().DatosUsuario().Vendedor = documento.Datos().CodVendedor;
  linea.GetAlmacen().Copiar(documento.GetAlmacen());

  // The declaration writes the packages and leaves their read to the loaders.
  d.BultosLin = Entero(fila, "BULTOSLIN");
  d.CantServida = Redondear(d.CantServida, 10);
  d.CantPedida = Redondear(d.CantPedida, 10);
  if (documento.Datos().Tipo == TDocumento::kTipoPedido && d.CantPedida > 0)
    d.Cantidad = d.CantPedida;
  else if (documento.Datos().Tipo == TDocumento::kTipoAlbaran && d.CantServida > 0)
    d.Cantidad = d.CantServida;

  auto pack = std::make_unique<TPack>();
  pack->DatosKit().Codigo = articulo.Datos().Articulo;
  if (pack->Existe(aux) && pack->Consultar(aux) > 0) linea.SetKit(std::move(pack));
  articulo.CargarPropiedades(aux);
}

// The breakdown the line's loaded property values describe, selected on its
// article (one of the article's own when their values match).
void DesgloseDeValores(TLineaAlmacen& linea, TIBCustomStatement& fila, TIBQuery& aux) {
  TArticulo& articulo = linea.GetArticulo();
  auto& valores = linea.Valores();
  if (articulo.GetPropiedades().GetCount() == 0 || valores.GetCount() == 0) return;
  const TDatosValorLinea& primero = valores.GetItem(0).Datos();
  if (primero.Desglose <= 0 && Trim(primero.Propiedad).empty()) return;
  articulo.GetDesgloses().Cargar(aux, true);
  auto desglose = std::make_unique<TDesglose>();
  TDatosDesglose& d = desglose->Datos();
  d.Desglose = primero.Desglose;
  d.FactorCompra = Doble(fila, "FACTORC");
  d.Factor = Doble(fila, "FACTOR_DESG_V");
  d.PorTasa = Doble(fila, "PORTASA_DESG");
  d.ImpTasa = Doble(fila, "IMPTASA_DESG");
  for (int i = 0; i < valores.GetCount(); ++i) {
    const TDatosValorLinea& v = valores.GetItem(i).Datos();
    auto valor = std::make_unique<TValorPropiedad>();
    TPropiedad& propiedad = valor->CrearPropiedad();
    propiedad.Datos().Propiedad = v.Propiedad;
    if (const int k = articulo.GetPropiedades().Buscar(propiedad); k >= 0) {
      const TDatosPropiedad& suya = articulo.GetPropiedades().GetPropiedad(k).Datos();
      propiedad.Datos().Nombre = suya.Nombre;
      propiedad.Datos().Descripcion = suya.Descripcion;
      propiedad.Datos().ValoresVariables = suya.ValoresVariables;
    }
    valor->Datos().Valor = v.Valor;
    valor->Datos().Descripcion = v.ValorLin;
    desglose->AgregarValor(std::move(valor));
  }
  desglose->SetNuevo(false);
  desglose->SetCargado(true);
  desglose->SetArticulo(&articulo);
  TDesglose* agregado = SeleccionarDesglose(articulo, std::move(desglose));
  if (agregado != nullptr && articulo.Datos().AfectaStock) agregado->CargarStock(aux);
  // One of the article's own, matched by its values, books by the factor the line
  // was stored with, not by the one its master row holds now.
  const TField* factor = fila.FindField("FACTORC");
  if (agregado == nullptr && factor != nullptr && !factor->IsNull())
    articulo.GetDesgloses().GetSeleccionado()->Datos().FactorCompra = factor->AsDouble();
}

}  // namespace

const TRegistroDocumento<TAlbaranCompra>& TAlbaranCompra::Declaracion() {
  static const auto d =
      TRegistroDocumento<A>({.nombre = "Albarán Compra", .codigoEntidad = "ALBC"}, "ENTRADAALMACEN")
          .Incluir(TEntradaAlmacen::Columnas())
          // The header is read with its payment and shipping forms.
          .Lectura("SELECT * FROM entradaalmacen e LEFT OUTER JOIN formapago fp ON e.formapago_=fp.formapago_ \n"
                   "LEFT OUTER JOIN FORMAENVIO FE ON e.FORMAENVIO_=FE.FORMAENVIO_",
                   "e")
          // The invoice's columns are the invoice's to write.
          .Ajustar("FECHAFAC").SoloLectura()
          .Ajustar("SERIEFAC_").SoloLectura()
          .Ajustar("FACTURA_").SoloLectura()
          .Propia("NOMVENDEDOR", T::Texto, Nada,
                  [](const A& a) -> TValorCampo { return a.GetVendedor().Datos().Nombre; })
          .SoloEscritura()
          // Never given a value: NULL on insert, left as stored by an update.
          .Propia("CCARTANTICIPO", T::Entero, Nada, [](const A&) { return TValorCampo(); })
          .SoloEscritura().SoloInsertar()
          .Propia("EA_FIRMA", T::Blob,
                  [](A& a, const TValorCampo& v) {
                    if (EsNulo(v))
                      a.LimpiarFirma();
                    else
                      a.SetFirma(PictureFromStream(TextoDeValor(v)));
                  },
                  [](const A& a) -> TValorCampo {
                    if (a.GetFirma() == nullptr || a.GetFirma()->Data().empty()) return {};
                    return a.GetFirma()->Data();
                  })
          .Propia("EA_FECHAFIRMA", T::FechaHora,
                  [](A& a, const TValorCampo& v) {
                    if (!EsNulo(v)) a.SetFechaFirma(DobleDeValor(v));
                  },
                  [](const A& a) -> TValorCampo {
                    if (std::trunc(a.GetFechaFirma()) <= 0) return {};
                    return a.GetFechaFirma();
                  })
          .Propia("FORMAENVIO_", T::Codigo,
                  [](A& a, const TValorCampo& v) { a.GetFormaEnvio().Datos().FormaEnvio = TextoDeValor(v); },
                  [](const A& a) -> TValorCampo { return a.GetFormaEnvio().Datos().FormaEnvio; })
          // A stock booking writes the booked mark alone.
          .Parcial(TEscrituraParcial::Stock, {"STOCK"})
          // A key without a header still loads its lines and attachments.
          .SinCabecera(TSinCabecera::DetallesYFicheros);
  return d;
}

TAlbaranCompra::TAlbaranCompra() : FFormaEnvio(std::make_unique<TFormaEnvio>()) {
  Datos().SetTipoAlmacen(kTipoAlbaran);
  SetClassName("TAlbaranCompra");
  SetNombre("Albarán Compra");
  SetCodigoEntidad("ALBC");
  CrearFicheros("FICHERO_ENTRADAALMACEN");
}

TAlbaranCompra::~TAlbaranCompra() = default;

void TAlbaranCompra::LeerCabecera(TIBCustomStatement& fila) {
  TDatosEntradaAlmacen& d = Datos();
  TIBQuery aux(fila.Database(), fila.Transaction());
  try {
    TDocumento::LeerCabecera(fila);
    // The invoice that holds the note names it, whatever the columns say.
    if (d.Facturado && GetFactura() != nullptr) {
      const TFacturaDelAlbaran f = FacturaDelAlbaran(*GetFactura());
      d.SerieFac = f.serie;
      d.Factura = f.numero;
      d.FechaFac = f.fecha;
    }
    if (GetIvaPortes().Datos().Iva > 0) GetIvaPortes().Consultar(aux);
    GetSerie().Consultar(aux);
    GetProveedor().Consultar(aux);
    GetAlmacen().Consultar(aux);
    GetVendedor().Consultar(aux);
    d.CodVendedor = GetVendedor().DatosUsuario().Vendedor;
    GetFormaPago().LeerDeDataSet(fila);
    if (GetIvaImpEspecial().Datos().Iva > 0) GetIvaImpEspecial().Consultar(aux);
    if (d.Tipo == kTipoAlbaran) CargarAnticipos(aux);
    // The supplier keeps its own intrastat terms: each line holds its row.
    GetFormaEnvio().LeerDeDataSet(fila);
    LeerCabeceraPropia(fila, aux);
  } catch (const std::exception& e) {
    MarcarErrorLectura(GetDescripcion() + ": " + e.what());
  }
}

void TAlbaranCompra::LeerCabeceraPropia(TIBCustomStatement&, TIBQuery&) {}

int TAlbaranCompra::CargarLineas(TIBQuery& query) {
  LimpiarLineas();
  TDocumento::CargarLineas(query);
  TLineas& lineas = Lineas();
  int filas = 0;
  if (lineas.GetCount() > 0) {
    TIBQuery aux(query.Database(), query.Transaction());
    TIvasCargados ivas(aux);
    query.Close();
    query.SQL().SetText(kArticulos);
    query.ParamByName("NUMERO_").SetAsInteger(Datos().Numero);
    query.ParamByName("SERIE_").SetAsInteger(GetSerie().Datos().Serie);
    query.ParamByName("TIPO_").SetAsInteger(Datos().Tipo);
    query.Open();
    // The rows come in NUM_LIN order, as the list does.
    for (int i = 0; !query.Eof() && i < lineas.GetCount(); query.Next()) {
      TLineaAlmacen& linea = lineas.GetItem(i);
      if (Entero(query, "NUM_LIN") != linea.Datos().NumLin) continue;
      ++i;
      LeerLineaArticulo(*this, linea, query, aux, ivas);
      DesgloseDeValores(linea, query, aux);
      filas += std::max(1, linea.Valores().GetCount());
    }
    // An order's line query is left open for its caller.
    if (Datos().Tipo != kTipoPedido) query.Close();
  }
  Datos().Servido = CalcularServido();
  if (Datos().Tipo == kTipoPresupuesto) Datos().Pedido = CalcularPedido();
  return filas;
}

