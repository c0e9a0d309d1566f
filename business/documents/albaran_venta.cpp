// TAlbaranVenta: its declaration, construction, copy of lines, header load and
// the insertion's checks and numbering.
#include "business/documents/albaran_venta.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "business/catalogue/almacen.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/tipo_venta.h"
#include "business/core/ficheros.h"
#include "business/core/pagina_objetos.h"
#include "business/documents/albaran_venta_sql.h"
#include "business/documents/articulos_guardado.h"
#include "business/documents/columnas_venta.h"
#include "business/documents/documento_gemelo.h"
#include "business/documents/factura_del_albaran.h"
#include "business/documents/pagina_documentos.h"
#include "business/documents/serie.h"
#include "business/lines/filas_linea_almacen.h"
#include "business/lines/linea_almacen.h"
#include "business/parties/cliente.h"
#include "business/parties/contacto.h"
#include "business/parties/direccion_envio.h"
#include "business/parties/forma_envio.h"
#include "business/parties/posible_cliente.h"
#include "business/parties/subcuenta.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text_helpers.h"

namespace {

using namespace columnas_venta;
using A = TAlbaranVenta;
using D = TDatosAlbaranVenta;
using T = TTipoColumna;

// The customer's data as a note printed them (its header's columns).
struct TDatosImpresos {
  std::string nif, nombre, nomComercial, direccion, cPostal, poblacion, provincia;
};

// A column the note writes from an object it holds and reads in its own step.
template <class F>
TRegistroDocumento<A>& Escrita(TRegistroDocumento<A>& r, const char* columna, T tipo, F valor) {
  return r.Calculada(columna, tipo, valor);
}

// A shipping-address text of the note.
template <std::string TDatosDireccionEnvio::*campo>
void Envio(TRegistroDocumento<A>& r, const char* columna) {
  Escrita(r, columna, T::Texto, [](const A& a) { return a.GetDireccionEnvio().Datos().*campo; });
}

// The article's VAT types and unit, after ARTICULO A.
constexpr const char* kJuntasArticulo =
    "LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_ \n"
    "LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_=IC.IVA_ \n"
    "LEFT OUTER JOIN IVA IVT ON A.IVAVENTATASAS_=IVT.IVA_ \n"
    "LEFT OUTER JOIN IVA ICT ON A.IVACOMPRATASAS_=ICT.IVA_ \n"
    "LEFT OUTER JOIN MAGNITUD M ON A.MAGNITUD_=M.MAGNITUD_ ";
// What a line row joins besides its article, and its columns.
constexpr const char* kColumnasFilaLinea =
    "V.*,D.FACTOR AS FACTOR_DESG_V,D.FACTORCOMPRA AS FACTOR_DESG_C, "
    "D.PORTASA AS PORTASA_DESG, D.IMPTASA AS IMPTASA_DESG,F.*, O.TIPO_ AS TIPO_OFERTA, IT.ES AS ILIN_ES, "
    "IT.CONDICIONES_ AS ILIN_CONDICIONES_, IT.NATURALEZA_ AS ILIN_NATURALEZA_, IT.TRANSPORTE_ AS ILIN_TRANSPORTE_, "
    "IT.PUERTO_ AS ILIN_PUERTO_, IT.REG_ AS ILIN_REG_, IT.CN8_ AS ILIN_CN8_\n";
constexpr const char* kJuntasFilaLinea =
    "LEFT OUTER JOIN VAL_PROP_LIN_SAL V ON (L.TIPO_=V.TIPO_ AND "
    "L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN AND L.ARTICULO_=V.ARTICULO_)\n"
    "LEFT OUTER JOIN DESGLOSE D ON (V.DESGLOSE_=D.DESGLOSE_ AND L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND "
    "L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN AND L.ARTICULO_=D.ARTICULO_)\n"
    "LEFT OUTER JOIN FACE_AMP_LIN_FAC F ON (L.TIPO_=F.TIPO_ AND L.SERIE_=F.SERIE_ AND L.NUMERO_=F.NUMERO_ AND "
    "L.NUM_LIN=F.NUM_LIN)\n"
    "LEFT OUTER JOIN OFERTA O ON O.OFERTA_=L.OFERTA_\n"
    "LEFT OUTER JOIN INTST_DECLARACION IT ON (IT.ES='S' AND L.TIPO_=IT.TIPO_ AND L.SERIE_=IT.SERIE_ AND "
    "L.NUMERO_=IT.NUMERO_ AND L.NUM_LIN=IT.NUM_LIN)\n";

}  // namespace

const char* const albaran_venta_sql::kCabecera =
    "SELECT * FROM SALIDAALMACEN S "
    "LEFT OUTER JOIN FORMAPAGO FP ON S.FORMAPAGO_=FP.FORMAPAGO_ "
    "LEFT OUTER JOIN FORMAENVIO FE ON S.FORMAENVIO_=FE.FORMAENVIO_ "
    "LEFT OUTER JOIN SUBCUENTA SC ON S.CLIENTE_=SC.CLIENTE_ AND S.SUBCUENTA=SC.NUMERO "
    "LEFT OUTER JOIN AUTOMOVIL AUT ON SC.CLIENTE_=AUT.CLIENTE_ AND SC.NUMERO = AUT.NUMERO ";

const std::string& albaran_venta_sql::Lineas() {
  static const std::string s = std::string("SELECT L.*, A.*,I.*,IC.*,IVT.*,ICT.*,M.*,") + kColumnasFilaLinea +
                               "FROM LINEASALIDA L LEFT OUTER JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_\n" +
                               kJuntasArticulo + kJuntasFilaLinea;
  return s;
}

const std::string& albaran_venta_sql::LineasSinArticulo() {
  static const std::string s =
      std::string("SELECT L.*, ") + kColumnasFilaLinea + "FROM LINEASALIDA L " + kJuntasFilaLinea;
  return s;
}

const char* const albaran_venta_sql::kArticulosLineas =
    "SELECT K.ARTICULO_, A.*,I.*,IC.*,IVT.*,ICT.*,M.* FROM (SELECT DISTINCT L.ARTICULO_ FROM LINEASALIDA L ";
const std::string& albaran_venta_sql::ColaArticulosLineas() {
  static const std::string s = std::string(") K LEFT OUTER JOIN ARTICULO A ON K.ARTICULO_=A.ARTICULO_\n") + kJuntasArticulo;
  return s;
}

const TRegistroDocumento<TAlbaranVenta>& TAlbaranVenta::Declaracion() {
  static const auto d = [] {
    TRegistroDocumento<A> r({.nombre = "Albarán Venta", .codigoEntidad = "ALBV"}, "SALIDAALMACEN");
    // The header is read with its payment and shipping forms, sub-account and
    // vehicles; a key without a header still loads its lines and attachments.
    r.Lectura(albaran_venta_sql::kCabecera, "S").SinCabecera(TSinCabecera::DetallesYFicheros);
    r.Incluir(TSalidaAlmacen::Columnas())
        // The invoice's columns are the invoice's to write.
        .Ajustar("FECHAFAC").SoloLectura()
        .Ajustar("SERIEFAC_").SoloLectura()
        .Ajustar("NUMEROFAC_").SoloLectura()
        // A new document has served, ordered and bought nothing; no withholding
        // percentage and no register are kept on the header.
        .Ajustar("SERVIDO").AlInsertar([](const A&) { return TValorCampo(std::int64_t{0}); })
        .Ajustar("PEDIDO").AlInsertar([](const A&) { return TValorCampo(std::int64_t{0}); })
        .Ajustar("PORRETENCION").SoloLectura()
        .Constante("PORRETENCION", "0")
        .Constante("CAJA_", "0")
        .Constante("COMPRADO", "0").SoloInsertar()
        .Constante("CCARTANTICIPO", "NULL").SoloInsertar()
        .Calculada("NOMVENDEDOR", T::Texto, [](const A& a) { return a.GetVendedor().Datos().Nombre; });
    Envio<&TDatosDireccionEnvio::Direccion>(r, "ENVIO_Direccion");
    Envio<&TDatosDireccionEnvio::Poblacion>(r, "ENVIO_Poblacion");
    Envio<&TDatosDireccionEnvio::NombreProvincia>(r, "ENVIO_Provincia");
    Envio<&TDatosDireccionEnvio::CPostal>(r, "ENVIO_CPostal");
    Envio<&TDatosDireccionEnvio::NombrePais>(r, "ENVIO_Pais");
    Envio<&TDatosDireccionEnvio::Telefono1>(r, "ENVIO_Telefono1");
    Envio<&TDatosDireccionEnvio::Telefono2>(r, "ENVIO_Telefono2");
    Envio<&TDatosDireccionEnvio::Fax>(r, "ENVIO_Fax");
    Envio<&TDatosDireccionEnvio::Email>(r, "ENVIO_Email");
    Envio<&TDatosDireccionEnvio::Obra>(r, "ENVIO_Obra");
    Escrita(r, "FORMAENVIO_", T::Codigo, [](const A& a) { return a.GetFormaEnvio().Datos().FormaEnvio; });
    // The delivery person: code and name, both NULL without a code.
    r.Propia("REPARTIDOR", T::Codigo,
             [](A& a, const TValorCampo& v) { a.GetRepartidor().DatosUsuario().Vendedor = TextoDeValor(v); },
             [](const A& a) { return declaracion_detail::TextoAValor(a.GetRepartidor().DatosUsuario().Vendedor, T::Codigo); })
        .Json("repartidor_", TTipoValorJSON::Texto)
        .Largo(TVendedor::Declaracion().Identidad().longitudCodigo)
        .Propia("NOMREPARTIDOR", T::Texto,
                [](A& a, const TValorCampo& v) { a.GetRepartidor().Datos().Nombre = TextoDeValor(v); },
                [](const A& a) -> TValorCampo {
                  if (Trim(a.GetRepartidor().DatosUsuario().Vendedor).empty()) return {};
                  return a.GetRepartidor().Datos().Nombre;
                })
        .Codigo("TRANSPORTISTA", &D::Transportista)
        .Codigo("CONDUCTOR", &D::Conductor)
        .Codigo("MATRICULA", &D::Matricula);
    Escrita(r, "SUBCUENTA", T::CodigoEntero, [](const A& a) { return a.GetSubcuenta().Datos().Numero; });
    r.Firma("SA_FIRMA", "SA_FECHAFIRMA");
    Contacto(r);
    Escrita(r, "AUTORIZADO_", T::Entero, [](const A& a) { return NumeroContacto(a.GetAutorizado()); });
    TipoVenta(r);
    // A signature or an advance received writes its own columns and the
    // synchronisation mark that every update sets.
    r.Parcial(TEscrituraParcial::Firma, {"SA_FIRMA", "SA_FECHAFIRMA", "NUMEROCONT_", "SINCRONIZADO"})
        .Parcial(TEscrituraParcial::Anticipo, {"ANTICIPO", "ANTICIPOTOTAL", "COBRADO", "SINCRONIZADO"})
        .Parcial(TEscrituraParcial::Stock, {"STOCK", "SINCRONIZADO"});
    // Invoicing links a note by its key to the invoice its invoice columns
    // name, collected where it or the invoice is, dated as it says (the dates
    // as they are, a day 0 too); an invoice that lets its notes go unlinks
    // every row it names, by those columns, not finished any more.
    r.Parcial(kParcialFactura, {"SERIEFAC_", "NUMEROFAC_", "FECHAFAC", "FACTURADO", "COBRADO", "FECHA"})
        .ValorParcial("FECHAFAC", [](const A& a) -> TValorCampo { return a.Datos().FechaFac; })
        .ValorParcial("FECHA", [](const A& a) -> TValorCampo { return a.Datos().Fecha; });
    r.Parcial(kParcialSinFactura, {"SERIEFAC_", "NUMEROFAC_", "FECHAFAC", "FACTURADO", "FINALIZADO"})
        .ClaveParcial({"NUMEROFAC_", "SERIEFAC_"});
    for (const char* columna : {"SERIEFAC_", "NUMEROFAC_", "FECHAFAC"})
      r.ValorParcial(columna, [](const A&) { return TValorCampo(); });
    for (const char* columna : {"FACTURADO", "FINALIZADO"})
      r.ValorParcial(columna, [](const A&) { return declaracion_detail::LogicoAValor(false, T::FlagSN); });
    // The advances and their uses, kept by the note's key: read for a note
    // read in part too.
    r.Extras(&A::CargarExtras, TExtrasDe::Hallados);
    // The objects the header names by their codes alone, in the order a note
    // on its own reads them; the carriage VAT type only where it has one.
    r.Nombra([](A& a) -> TIva& { return a.GetIvaPortes(); }, [](const A& a) { return a.GetIvaPortes().Datos().Iva > 0; })
        .Nombra([](A& a) -> TSerie& { return a.GetSerie(); })
        .Nombra([](A& a) -> TAlmacen& { return a.GetAlmacen(); })
        .Nombra([](A& a) -> TVendedor& { return a.GetVendedor(); });
    // The lines, one page's or one note's, from one joined statement.
    r.LecturaDetalle<TLineaAlmacen>(
        albaran_venta_sql::Lineas(), "L", "L.NUM_LIN ASC, V.PROPIEDAD_ ASC",
        [](A* a, TLineaAlmacen& linea, TIBCustomStatement& fila, bool primera) {
          a->LeerFilaLinea(linea, fila, primera);
        },
        [](A& a) { return a.TerminarLineas(); });
    // A resend is the same sale: what the client sent of the header and of
    // every line, its breakdown by its values.
    r.Gemelo("FECHA", "NUMEROSALIDA_",
             {.columnas = {"CLIENTE_", "ALMACEN_", "TOTAL", "TOTALBASE", "VENDEDOR_", "FORMAPAGO_", "FORMAENVIO_",
                           "REFERENCIA", "OBSERVACIONES", "ID_TERMINAL", "PORDTO", "PORTES", "SUBCUENTA", "REPARTIDOR"},
              .listas = {{.item = &TLineaAlmacen::Declaracion(),
                          .preparar =
                              [](TPortadorDatos& l) {
                                auto& linea = static_cast<TLineaAlmacen&>(l);
                                ValoresDesgloseSeleccionado(linea.GetArticulo(), linea.Valores());
                              },
                          .gemelo = {.columnas = {"ARTICULO_", "CONCEPTO", "COMENTARIO", "CANTIDAD", "PRECIO", "DTO",
                                                  "DTO2", "DTO3", "DTO4", "TARIFA"},
                                     .listas = {{.item = &TValorLinea::Declaracion(),
                                                 .gemelo = {.columnas = {"PROPIEDAD_", "VALOR_"}}}}}}}});
    return r;
  }();
  return d;
}

TAlbaranVenta::TAlbaranVenta()
    : FDireccionEnvio(std::make_unique<TDireccionEnvio>()),
      FFormaEnvio(std::make_unique<TFormaEnvio>()),
      FSubcuenta(std::make_unique<TSubcuenta>()),
      FAutorizado(std::make_unique<TContactoCliente>()),
      FTipoVenta(std::make_unique<TTipoVenta>()),
      FRepartidor(std::make_unique<TVendedor>()) {
  Datos().SetTipoAlmacen(kTipoAlbaran);
  SetClassName("TAlbaranVenta");
  CrearFicheros("FICHERO_SALIDAALMACEN");
  FDireccionEnvio->SetCliente(&ReferenciaCliente());
  FSubcuenta->SetDocumento(this);
}

TAlbaranVenta::TAlbaranVenta(THolvaneTavenorServerMethods* metodos) : TAlbaranVenta() {
  if (metodos != nullptr) SetMetodos(metodos);
}

TAlbaranVenta::~TAlbaranVenta() = default;

TAlbaranVenta& TAlbaranVenta::CopiarLineasDe(const TAlbaranVenta& origen) {
  for (int i = 0; i < origen.Lineas().GetCount(); ++i) {
    auto linea = std::make_unique<TLineaAlmacen>();
    linea->Copiar(origen.Lineas().GetItem(i));
    linea->Datos().Pedido = 0;
    linea->Datos().Servido = 0;
    VincularLinea(*linea);
    Lineas().Agregar(std::move(linea));
  }
  GetAlmacen().Copiar(origen.GetAlmacen());
  Datos().Portes = origen.Datos().Portes;
  GetIvaPortes().Copiar(origen.GetIvaPortes());
  GetContacto().Copiar(origen.GetContacto());
  FAutorizado->Copiar(*origen.FAutorizado);
  FTipoVenta->Copiar(*origen.FTipoVenta);
  return *this;
}

// --- Loading ------------------------------------------------------------------------------

// Kept: the joined row holds the customer as printed and the shipping address,
// read with the objects from the row itself, which the declaration cannot name.
void TAlbaranVenta::LeerFilaConsulta(TIBCustomStatement& fila) {
  LeerDatosConsultar(fila);
  LeerObjetosDeFila(fila);
}

void TAlbaranVenta::LeerDatosConsultar(TIBCustomStatement& fila) {
  FDireccionEnvio->LeerDeDataSet(fila);
  FFormaEnvio->LeerDeDataSet(fila);
  FTipoVenta->LeerDeDataSet(fila);
  LeerDatosCabecera(fila);
}

void TAlbaranVenta::LeerFilaCabecera(TIBCustomStatement& fila) {
  TDocumento::LeerCabecera(fila);
  FDireccionEnvio->LeerDeDataSet(fila);
}

void TAlbaranVenta::CargarSubcuenta(TIBQuery& query) {
  FSubcuenta->NumeroCliente() = std::as_const(*this).NumeroCliente();
  CargarDePagina(FPagina, *FSubcuenta, query);
}

// Kept: the values only some kinds read (advances, invoice link) stay as they
// were, and the objects are read from the row, which the declaration cannot state.
void TAlbaranVenta::LeerCabecera(TIBCustomStatement& fila) {
  LeerDatosCabecera(fila);
  LeerObjetosDeFila(fila);
}

void TAlbaranVenta::LeerDatosCabecera(TIBCustomStatement& fila) {
  TDatosAlbaranVenta& d = Datos();
  // What the declaration reads for every kind but only some keep.
  const double anticipo = d.Anticipo, anticipoTotal = d.AnticipoTotal;
  const TDateTime fechaFac = d.FechaFac;
  const std::int32_t serieFac = d.SerieFac, numeroFac = d.NumeroFac;
  TDocumento::LeerCabecera(fila);
  if (!LeeAnticipos()) {
    d.Anticipo = anticipo;
    d.AnticipoTotal = anticipoTotal;
  }
  if (!d.Facturado) {
    d.FechaFac = fechaFac;
    d.SerieFac = serieFac;
    d.NumeroFac = numeroFac;
  } else if (const TFacturaSalidaAlmacen* factura = GetFactura()) {
    const TFacturaDelAlbaran f = FacturaDelAlbaran(*factura);
    d.SerieFac = f.serie;
    d.NumeroFac = f.numero;
    d.FechaFac = f.fecha;
  }
}

void TAlbaranVenta::LeerObjetosDeFila(TIBCustomStatement& fila) {
  TIBQuery privada(fila.Database(), fila.Transaction());
  LeerObjetosCabecera(fila, privada);
  LeerObjetosPropios(fila, privada);
}

void TAlbaranVenta::PedirObjetosCabecera(TPaginaDocumentos& pagina) {
  PedirNombrados(pagina, Declarada("PedirObjetosCabecera"), *this);
  pagina.PedirCliente(std::as_const(*this).NumeroCliente());
}

void TAlbaranVenta::LeerObjetosCabecera(TIBCustomStatement& fila, TIBQuery& privada) {
  TDatosAlbaranVenta& d = Datos();
  CargarNombrados(FPagina, Declarada("LeerObjetosCabecera"), *this, privada);

  // A page's customer is copied into the note's only when someone asks for it.
  std::shared_ptr<const TCliente> dePagina;
  const TCliente* leido = nullptr;
  if (FPagina != nullptr) {
    dePagina = FPagina->ClienteLeido(std::as_const(*this).NumeroCliente(), privada);
    leido = dePagina.get();
  } else {
    GetCliente().Consultar(privada);
    leido = &GetCliente();
  }
  CopiarContacto(*leido, EnteroONulo(fila, "NUMEROCONT_"), GetContacto());
  CopiarContacto(*leido, EnteroONulo(fila, "AUTORIZADO_"), *FAutorizado);
  // The note keeps the customer's data as it printed them.
  ReferenciaCliente().Ajustar([dePagina, impreso = TDatosImpresos{fila.FieldByName("NIFcli").AsString(), d.NomCli,
                                                                  fila.FieldByName("nomcomercialcli").AsString(),
                                                                  fila.FieldByName("direccioncli").AsString(),
                                                                  fila.FieldByName("cpostalcli").AsString(),
                                                                  fila.FieldByName("poblacioncli").AsString(),
                                                                  fila.FieldByName("provinciacli").AsString()}](
                                  TCliente& cliente) {
    if (dePagina) cliente.CopiarLeido(*dePagina);
    TDatosCliente& c = cliente.Datos();
    c.Nif = impreso.nif;
    c.Nombre = impreso.nombre;
    c.NomComercial = impreso.nomComercial;
    c.Direccion = impreso.direccion;
    c.CPostal = impreso.cPostal;
    c.Poblacion = impreso.poblacion;
    c.NombreProvincia = impreso.provincia;
  });

  d.CodVendedor = GetVendedor().DatosUsuario().Vendedor;
  GetFormaPago().LeerDeDataSet(fila);
  FFormaEnvio->LeerDeDataSet(fila);

  // The sub-account: served past a failure, which marks the note. The customer
  // keeps its own intrastat terms: each line holds its row (PrepararHijas).
  try {
    FSubcuenta->LeerDeDataSet(fila);
    if (!FSubcuenta->GetErrorLectura().empty()) MarcarErrorLectura(FSubcuenta->GetErrorLectura());
  } catch (const std::exception& e) {
    MarcarErrorLectura(GetDescripcion() + ": " + e.what());
  }
}

// --- Insertion -----------------------------------------------------------------------------

int TAlbaranVenta::Insertar(TIBSQL& sql) {
  TDatosAlbaranVenta& d = Datos();
  if (d.Tipo == kTipoAlbaran) {
    if (!d.Stock && GetOmitirPuntos() >= 0) CalcularPuntosTarjeta(sql);
    ComprobarAnticipo();
  }
  return TConDatos::Insertar(sql);
}

void TAlbaranVenta::Comprobar(TIBQuery& query, TModoGuardado) {
  TLecturasGuardado* lecturas = Lecturas();
  const auto serie = [&] { return lecturas ? lecturas->Serie(GetSerie(), query) : GetSerie().Consultar(query); };
  const auto cliente = [&] { return lecturas ? lecturas->ClienteExiste(GetCliente(), query) : GetCliente().Existe(query); };
  if (serie() == 0) throw std::runtime_error("¡La serie indicada no existe!");
  if (GetFormaPago().Datos().FormaPago != 0 && !GetFormaPago().Existe(query))
    throw std::runtime_error("¡La forma de pago indicada no existe!");
  if (TPosibleCliente* posible = GetPosibleCliente()) {
    const std::int32_t codigo = posible->Datos().PosibleCliente;
    if (NumeroCliente() < 1 && codigo < 1) throw std::runtime_error("¡Indique un cliente/posible cliente!");
    if (NumeroCliente() >= 1 && !cliente()) throw std::runtime_error("¡El cliente indicado no existe!");
    if (codigo >= 1 && !posible->Existe(query)) throw std::runtime_error("¡El posible cliente indicado no existe!");
  } else if (NumeroCliente() < 1 || !cliente()) {
    throw std::runtime_error("¡El cliente indicado no existe!");
  }
  if ((lecturas ? lecturas->Almacen(GetAlmacen(), query) : GetAlmacen().Consultar(query)) == 0)
    throw std::runtime_error("¡El almacén indicado no existe!");
}

void TAlbaranVenta::Numerar(TIBQuery& query, TIBSQL& sql) {
  TDatosAlbaranVenta& d = Datos();
  if (d.Numero != 0) return;
  const bool bloqueada = Lecturas() != nullptr && Lecturas()->SerieBloqueada(GetSerie());
  if (d.Tipo == kTipoPedido)
    d.Numero = NumerarDocumento(GetSerie(), TClaseNumeracion::PedidoVenta, query, sql, bloqueada);
  else if (d.Tipo == kTipoAlbaran)
    d.Numero = NumerarDocumento(GetSerie(), TClaseNumeracion::AlbaranVenta, query, sql, bloqueada);
  else if (d.Tipo == kTipoPresupuesto)
    d.Numero = NumerarDocumento(GetSerie(), TClaseNumeracion::PresupuestoVenta, query, sql, bloqueada);
}
