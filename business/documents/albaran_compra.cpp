// The purchase delivery note: its declaration and its loads.
#include "business/documents/albaran_compra.h"

#include <algorithm>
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
#include "business/core/pagina_objetos.h"
#include "business/documents/articulos_pagina.h"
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
// NULL, whatever the note holds.
TValorCampo Nulo(const A&) { return {}; }

// One row per stored line with its article, VAT types and unit (a line whose
// article is gone keeps its own columns), and the factors of the breakdown its
// property values name. The line's own columns come first, so a name both hold
// reads the line's. Its property values and intrastat row are read apart, as
// declared.
constexpr const char* kLineas =
    "SELECT L.*, A.*,I.*,I.IVA_ AS ARTIVAVENTA_, IC.*,IC.IVA_ AS "
    "ARTIVACOMPRA_,IVT.*,ICT.*,M.*,D.FACTOR AS FACTOR_DESG_V,D.FACTORCOMPRA AS FACTOR_DESG_C, D.PORTASA AS "
    "PORTASA_DESG, D.IMPTASA AS IMPTASA_DESG, A.ARTICULO_ AS ARTICULO_GUARDADO\n"
    "FROM LINEAENTRADA L LEFT OUTER JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_\n"
    "LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_ \n"
    "LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_=IC.IVA_ \n"
    "LEFT OUTER JOIN IVA IVT ON A.IVAVENTATASAS_=IVT.IVA_ \n"
    "LEFT OUTER JOIN IVA ICT ON A.IVACOMPRATASAS_=ICT.IVA_ \n"
    "LEFT OUTER JOIN MAGNITUD M ON A.MAGNITUD_=M.MAGNITUD_\n"
    "LEFT OUTER JOIN DESGLOSE D ON D.ARTICULO_=L.ARTICULO_ AND D.DESGLOSE_=(SELECT MIN(V.DESGLOSE_) FROM "
    "VAL_PROP_LIN_ENT V WHERE V.TIPO_=L.TIPO_ AND V.SERIE_=L.SERIE_ AND V.NUMERO_=L.NUMERO_ AND V.NUM_LIN=L.NUM_LIN)\n";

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

// What a line's breakdown takes from its row, kept until its property values
// are read: the line's purchase factor (whether stored), the breakdown's sales
// factor and fee.
struct TFactoresLinea {
  bool conFactorCompra = false;
  double factorCompra = 0;
  double factorVenta = 0;
  double porTasa = 0;
  double impTasa = 0;
};

TFactoresLinea FactoresLinea(TIBCustomStatement& fila) {
  const TField* factor = fila.FindField("FACTORC");
  return {factor != nullptr && !factor->IsNull(), Doble(fila, "FACTORC"), Doble(fila, "FACTOR_DESG_V"),
          Doble(fila, "PORTASA_DESG"), Doble(fila, "IMPTASA_DESG")};
}

// The line's article as the row holds it, the quantity of the document's kind,
// the document's seller and warehouse; its pack and its article's properties
// are read once the lines are (TerminarLineas).
void LeerLineaArticulo(const TAlbaranCompra& documento, TLineaAlmacen& linea, TIBCustomStatement& fila,
                       TIvasCargados& ivas) {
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
}

// Whether the line's loaded property values describe a breakdown of its article.
bool ConDesglose(TLineaAlmacen& linea) {
  const auto& valores = linea.Valores();
  if (linea.GetArticulo().GetPropiedades().GetCount() == 0 || valores.GetCount() == 0) return false;
  const TDatosValorLinea& primero = valores.GetItem(0).Datos();
  return primero.Desglose > 0 || !Trim(primero.Propiedad).empty();
}

// The breakdown the line's loaded property values describe, selected on its
// article (one of the article's own when their values match).
void DesgloseDeValores(TLineaAlmacen& linea, const TFactoresLinea& fila, TArticulosPagina& articulos,
                       TIBQuery& aux) {
  if (!ConDesglose(linea)) return;
  TArticulo& articulo = linea.GetArticulo();
  auto& valores = linea.Valores();
  const TDatosValorLinea& primero = valores.GetItem(0).Datos();
  articulos.CargarDesgloses(articulo, aux);
  auto desglose = std::make_unique<TDesglose>();
  TDatosDesglose& d = desglose->Datos();
  d.Desglose = primero.Desglose;
  d.FactorCompra = fila.factorCompra;
  d.Factor = fila.factorVenta;
  d.PorTasa = fila.porTasa;
  d.ImpTasa = fila.impTasa;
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
  if (agregado == nullptr && fila.conFactorCompra)
    articulo.GetDesgloses().GetSeleccionado()->Datos().FactorCompra = fila.factorCompra;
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
          // Invoicing links a note by its key to the invoice its invoice
          // columns name (the invoice's date as it is, a day 0 too), paid where
          // it or the invoice is; an invoice that lets its notes go unlinks
          // every row it names, by those columns.
          .Parcial(kParcialFactura, {"SERIEFAC_", "FACTURA_", "FECHAFAC", "FACTURADO", "PAGADO"})
          .ValorParcial("FECHAFAC", [](const A& a) -> TValorCampo { return a.Datos().FechaFac; })
          .Parcial(kParcialSinFactura, {"SERIEFAC_", "FACTURA_", "FECHAFAC", "FACTURADO"})
          .ClaveParcial({"FACTURA_", "SERIEFAC_"})
          .ValorParcial("SERIEFAC_", Nulo)
          .ValorParcial("FACTURA_", Nulo)
          .ValorParcial("FECHAFAC", Nulo)
          .ValorParcial("FACTURADO", [](const A&) { return declaracion_detail::LogicoAValor(false, T::FlagSN); })
          // The lines with their articles in one statement, their property values
          // and intrastat rows in theirs; each line's breakdown once they are read.
          .LecturaDetalle<TLineaAlmacen>(kLineas, "L", "",
                                         [](A* a, TLineaAlmacen& linea, TIBCustomStatement& fila, bool) {
                                           a->LeerFilaLinea(linea, fila);
                                         },
                                         [](A& a) { return a.TerminarLineas(); })
          .HijasAparte<TLineaAlmacen>()
          // A key without a header still loads its lines and attachments.
          .SinCabecera(TSinCabecera::DetallesYFicheros)
          // A header column that cannot be read leaves the note served as far
          // as it was read, and read only.
          .EnParte([](const A& a) { return a.GetDescripcion(); })
          // The invoice that holds the note names it, whatever the columns say;
          // the forms' rows are those the joined read gives.
          .DeLaFila([](A& a, TIBCustomStatement& fila) {
            TDatosEntradaAlmacen& d = a.Datos();
            if (d.Facturado && a.GetFactura() != nullptr) {
              const TFacturaDelAlbaran f = FacturaDelAlbaran(*a.GetFactura());
              d.SerieFac = f.serie;
              d.Factura = f.numero;
              d.FechaFac = f.fecha;
            }
            a.GetFormaPago().LeerDeDataSet(fila);
            a.GetFormaEnvio().LeerDeDataSet(fila);
          })
          .Nombra([](A& a) -> TIva& { return a.GetIvaPortes(); }, [](const A& a) { return a.GetIvaPortes().Datos().Iva > 0; })
          .Nombra([](A& a) -> TSerie& { return a.GetSerie(); })
          .Nombra([](A& a) -> TProveedor& { return a.GetProveedor(); })
          .Nombra([](A& a) -> TAlmacen& { return a.GetAlmacen(); })
          .Nombra([](A& a) -> TVendedor& { return a.GetVendedor(); })
          .Nombra([](A& a) -> TIva& { return a.GetIvaImpEspecial(); },
                  [](const A& a) { return a.GetIvaImpEspecial().Datos().Iva > 0; })
          // An order's or a proposal's prospect supplier, while it has a code.
          .Nombra([](A& a) -> TPosibleProveedor& { return *a.GetPosibleProveedor(); },
                  [](const A& a) {
                    return a.GetPosibleProveedor() != nullptr &&
                           !a.GetPosibleProveedor()->Datos().PosibleProveedor.empty();
                  })
          // A note's and an order's advances, once its objects are read: the
          // first of them that fails leaves what follows unread.
          .Extras(
              [](TIBQuery& query, std::span<A* const> documentos) {
                for (const std::int32_t tipo : {kTipoAlbaran, kTipoPedido}) {
                  std::vector<TDocumentoAlmacenDe<TLadoCompra>*> delTipo;
                  for (A* a : documentos)
                    if (a->Datos().Tipo == tipo) delTipo.push_back(a);
                  A::CargarAnticiposPagina(query, delTipo);
                }
              },
              TExtrasDe::TrasObjetos);
  return d;
}

TAlbaranCompra::TAlbaranCompra() : FFormaEnvio(std::make_unique<TFormaEnvio>()) {
  Datos().SetTipoAlmacen(kTipoAlbaran);
  SetClassName("TAlbaranCompra");
  CrearFicheros("FICHERO_ENTRADAALMACEN");
}

// While the lines load: the articles' reads and what each line's breakdown
// takes from its row, in list order.
struct TAlbaranCompra::TLecturaLineas {
  TLecturaLineas(TIBDatabase* db, TIBTransaction* tr) : aux(db, tr), ivas(aux) {}
  TIBQuery aux;
  TIvasCargados ivas;
  std::vector<TFactoresLinea> factores;
  TArticulosPagina articulos;  // the properties, packs and breakdowns, once per article
};

void TAlbaranCompra::LeerFilaLinea(TLineaAlmacen& linea, TIBCustomStatement& fila) {
  // A load's first line starts afresh (a load that failed half-way leaves nothing behind).
  if (Lineas().GetCount() == 0 || !FLectura) FLectura = std::make_shared<TLecturaLineas>(fila.Database(), fila.Transaction());
  TLineaAlmacen::Declaracion().Leer(linea, fila, {}, Variante());
  LeerLineaArticulo(*this, linea, fila, FLectura->ivas);
  FLectura->factores.push_back(FactoresLinea(fila));
}

bool TAlbaranCompra::TerminarLineas() {
  if (FLectura) {
    TLecturaLineas& l = *FLectura;
    const int lineas = std::min(Lineas().GetCount(), static_cast<int>(l.factores.size()));
    // The articles' properties and packs, then the breakdowns of those the
    // lines' property values name, each read once for all the lines.
    std::vector<std::string> codigos;
    for (int i = 0; i < lineas; ++i) codigos.push_back(Lineas().GetItem(i).GetArticulo().Datos().Articulo);
    l.articulos.Precargar(l.aux, codigos);
    codigos.clear();
    for (int i = 0; i < lineas; ++i) {
      TLineaAlmacen& linea = Lineas().GetItem(i);
      TArticulo& articulo = linea.GetArticulo();
      if (auto pack = l.articulos.Pack(articulo.Datos().Articulo, l.aux, false)) linea.SetKit(std::move(pack));
      l.articulos.CargarPropiedades(articulo, l.aux);
      if (ConDesglose(linea)) codigos.push_back(articulo.Datos().Articulo);
    }
    l.articulos.PrecargarDesgloses(l.aux, codigos);
    for (int i = 0; i < lineas; ++i)
      DesgloseDeValores(Lineas().GetItem(i), l.factores[static_cast<std::size_t>(i)], l.articulos, l.aux);
  }
  FLectura.reset();
  Datos().Servido = CalcularServido();
  if (Datos().Tipo == kTipoPresupuesto) Datos().Pedido = CalcularPedido();
  return false;
}

TAlbaranCompra::~TAlbaranCompra() = default;
