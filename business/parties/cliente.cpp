/*
 * Maps a customer to its CLIENTE row and keeps in step the objects that hang from it, such as its
 * banks, group, loyalty card, contacts and notes. Several of these are made on first use, so
 * reading, clearing and copying try to settle the matter without making them. A load goes through
 * ConsultarCon, which runs the joined SELECT of SqlFila, shares the row out in TrasLeer and then
 * loads the child lists to the depth asked for. Part of a load can stay pending, so operations
 * that replace or need that part first read it or drop it. Loaded flags on subaccounts and
 * vehicles decide whether an update writes them.
 */
#include "business/parties/cliente.h"

#include <cmath>
#include <functional>
#include <stdexcept>

#include "business/core/ficheros.h"
#include "business/parties/centros_administrativos.h"
#include "business/places/columnas_direccion.h"
#include "business/parties/columnas_tercero.h"
#include "business/parties/grupo_cliente.h"
#include "business/parties/lectura_tercero.h"
#include "business/parties/ruta.h"
#include "business/pricing/tabla_descuentos.h"
#include "business/pricing/tarjeta_fidelizacion.h"
#include "business/parties/automovil.h"
#include "business/treasury/banco.h"
#include "business/treasury/cuenta_bancaria.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/text_helpers.h"

namespace {

// The hotel-guest columns: the record does not carry them; the insert writes
// NULL and the update leaves what the ERP stored.
constexpr const char* kColumnasHuesped[] = {
    "NOMBREPILA",       "FECHA_EXPED_DOC", "LUGAR_NACIMIENTO", "PAIS_NACIMIENTO",   "NOMBRE_PADRE",
    "NOMBRE_MADRE",     "ADULTO",          "IMG_DOC_A",        "IMG_DOC_B",         "IMG_DOC_CARA",
    "IMG_DOC_FIRMA",    "DTO_ESTANCIA",    "DTO_GASTOS",       "DTO_SUPLEMENTOS",   "TIPO_TJTA_CREDITO",
    "NUM_TJTA_CREDITO", "CAD_TJTA_CREDITO", "TARIFAHOTEL_",    "PASSWEB",           "HUESPED_",
    "NSOPORTE"};

// A value of the loyalty card, NULL for every column while the card has no number.
template <class F>
auto DeTarjeta(F valor) {
  // The function is captured by value because the result lives on in the static declaration, long
  // after this call has returned.
  return [valor](const TCliente& c) {
    const TTarjetaFidelizacion& t = c.GetTarjeta();
    return t.Datos().Numero.empty() ? TValorCampo() : valor(t);
  };
}

// Stands as the reader of columns whose object takes them from the row by itself in TrasLeer;
// reading them here too would make objects that are better left unmade.
void SinLectura(TCliente&, const TValorCampo&) {}

// The reading of a column of the unmade `miembro` (cliente_miembro.h): a value
// that sets `campo` to what it holds unmade leaves it unmade.
template <class M, class Campo>
auto SinHacerSiIgual(M TCliente::*miembro, Campo campo, TTipoColumna tipo) {
  // Works in two layers: the outer function receives the column's normal reader, and the inner one
  // replaces it and decides for each value whether to call it. The normal reader goes through a
  // getter that makes the object, so without this test merely reading a row would make a seller, a
  // discount table and a collection account for a customer that has none.
  return [miembro, campo, tipo](std::function<void(TPortadorDatos&, const TValorCampo&)> leer) {
    return [miembro, campo, tipo, leer = std::move(leer)](TPortadorDatos& o, const TValorCampo& v) {
      const M& m = static_cast<TCliente&>(o).*miembro;
      // Only an unmade object can skip the value. Once made it may hold an earlier customer's
      // code, so even a default value has to be written over it.
      if (!m.Hecho()) {
        // A copy of the unmade value gives the conversion the right target type, and both sides of
        // the comparison have then gone through the same type.
        auto valor = campo(m.SinHacer());
        declaracion_detail::DeValor(valor, v, tipo);
        if (valor == campo(m.SinHacer())) return;
      }
      leer(o, v);
    };
  };
}

// Given to both Get and Limpiar of the members made on first use, so that the two agree on what a
// cleared object is. The ledger has its own function below.
constexpr auto kLimpiar = [](auto& o) { o.Limpiar(); };

// TrasLimpiar calls this halfway through: an exception let out here would leave the notes,
// addresses, contacts, subaccounts and vehicles of the previous customer in place.
void LimpiarCarteraCliente(TCarteraCobros& cartera) {
  try {
    LimpiarCartera(cartera);
  } catch (const std::exception&) {
    // A ledger that cannot clear does not stop the customer's clearing.
  }
}

}  // namespace

const TRegistro<TCliente>& TCliente::Declaracion() {
  using D = TDatosCliente;
  using C = TCliente;
  // Built once, on the first call, by a lambda because the helpers and loops need statements, not
  // one chained expression. A modifier such as Opcional, SoloEscritura or EnvolverLectura applies
  // to the column declared just before it, so a new column must not be slipped between a column
  // and its modifiers.
  static const auto d = [] {
    TRegistro<C> r({.nombre = "Cliente", .codigoEntidad = "CLIEN"}, "CLIENTE");
    // CLIENTE_CID is read only because it is not a column of CLIENTE: SqlFila joins it from
    // A3INNUVA_CLIENTE.
    r.ClaveEntera("CLIENTE_", &D::Cliente).Opcional()
        .Propia("CLIENTE_CID", TTipoColumna::Texto, [](C& c, const TValorCampo& v) { c.SetCID(TextoDeValor(v)); },
                [](const C& c) { return TValorCampo(c.GetCID()); })
        .Opcional().SoloLectura()
        .FlagSN("CONRECARGO", &D::ConRecargo).Opcional()
        .FlagSN("EXENTOIVA", &D::ExentoIva).Opcional()
        .FechaCero("FECHAALTA", &D::FechaAlta).Opcional()
        .Texto("NOMBRE", &D::Nombre).Opcional().EsDescripcion()
        .Texto("APELLIDO1", &D::Apellido1).Opcional()
        .Texto("APELLIDO2", &D::Apellido2).Opcional()
        .Texto("NIF", &D::Nif).Opcional()
        .Texto("DIRECCION", &D::Direccion).Opcional()
        .Texto("POBLACION", &D::Poblacion).Opcional();
    columnas_tercero::NombreLeido(r, "PROVINCIA", [](auto& c) -> auto& { return c.Datos().NombreProvincia; },
                                  [](auto& c) -> auto& { return c.GetProvincia().Datos().Nombre; })
        .Opcional()
        .Texto("CPOSTAL", &D::CPostal).Opcional();
    columnas_tercero::NombreLeido(r, "PAIS", [](auto& c) -> auto& { return c.Datos().NombrePais; },
                                  [](auto& c) -> auto& { return c.GetPais().Datos().Nombre; })
        .Opcional()
        .Doble("DTO", &D::Dto).Opcional()
        .Texto("EMAIL", &D::Email).Opcional()
        .Texto("WWW", &D::Www).Opcional()
        .Texto("NOMCOMERCIAL", &D::NomComercial).Opcional()
        .Texto("TARIFA", &D::Tarifa).Opcional()
        .Entero("DIAPAGO1", &D::DiaPago1).Opcional()
        .Entero("DIAPAGO2", &D::DiaPago2).Opcional()
        .Entero("DIAPAGO3", &D::DiaPago3).Opcional()
        // The payment method, the route and the group read their own columns.
        .Propia("FORMAPAGO_", TTipoColumna::Entero, SinLectura,
                [](const C& c) {
                  // Code 0 stands for no payment method and is written as NULL.
                  const std::int16_t fp = c.GetFormaPago().Datos().FormaPago;
                  return fp == 0 ? TValorCampo() : TValorCampo(std::int64_t{fp});
                })
        .SoloEscritura()
        .AlInsertar([](const C& c) {
          // The insert has its own rule, which also turns -1 into NULL. With a code of -1 an
          // insert therefore stores NULL, while the writer above passes -1 on.
          const std::int16_t fp = c.GetFormaPago().Datos().FormaPago;
          return fp == 0 || fp == -1 ? TValorCampo() : TValorCampo(std::int64_t{fp});
        })
        .Propia("RUTA_", TTipoColumna::Codigo, SinLectura,
                [](const C& c) { return declaracion_detail::AValor(c.GetRuta().Datos().Ruta, TTipoColumna::Codigo); })
        .SoloEscritura()
        .Texto("ORDENRUTA", &D::OrdenRuta).Opcional()
        .Texto("TLFFIJO", &D::TlfFijo).Opcional()
        .Texto("TLFMOVIL", &D::TlfMovil).Opcional()
        .Texto("FAX", &D::Fax).Opcional()
        .FechaCero("FECHAULTFACTURA", &D::FechaUltFactura).Opcional()
        .Propia("GRUPO", TTipoColumna::Codigo, SinLectura,
                [](const C& c) {
                  // Only the writing side is here; TrasLeer fills the group, from the joined row
                  // or from GRUPO itself.
                  return declaracion_detail::AValor(c.GetGrupo().Datos().GrupoCliente, TTipoColumna::Codigo);
                })
        .SoloEscritura()
        .Letra("ACTIVO", &D::Activo).Opcional()
        .Letra("CEE", &D::Cee).Opcional()
        .Propia("TIPOOPER", TTipoColumna::Texto,
                [](C& c, const TValorCampo& v) { c.Datos().TipoOper = std::string(Trim(TextoDeValor(v))); },
                [](const C& c) { return TValorCampo(c.Datos().TipoOper); })
        .Opcional()
        .Doble("IMPRIESGO", &D::ImpRiesgo).Opcional()
        .Texto("OBSERVACIONES", &D::Observaciones).Opcional()
        .Texto("CTACONTABLE", &D::CtaContable).Opcional();
    columnas_tercero::CuentaUnida(r, [](auto& c) -> auto& { return c.GetBanco(); },
                                  [](auto& c) -> auto& { return c.GetCuentaBancaria(); })
        .Doble("SALDO", &D::Saldo).Opcional()
        .Doble("DEBE", &D::Debe).Opcional()
        .Doble("HABER", &D::Haber).Opcional()
        .Doble("RECFINANCIERO", &D::RecFinanciero).Opcional();
    // The wrapper compares the code read with that of an unmade seller and skips the getter when
    // they are equal, so the seller is made only for a code that says something.
    columnas_tercero::Vendedor(r, "VENDEDOR_CLI", [](auto& c) -> auto& { return c.GetVendedor(); })
        .Opcional()
        .EnvolverLectura(SinHacerSiIgual(
            &C::FVendedor, [](const TVendedor& v) { return v.DatosUsuario().Vendedor; }, TTipoColumna::Codigo))
        .Texto("OBS_ESTADO", &D::ObsEstado).Opcional()
        .CodigoEntero("TABLA_DTOS", [](auto& c) -> auto& { return c.GetTablaDescuentos().Datos().Tarifa; }).Opcional()
        .EnvolverLectura(SinHacerSiIgual(
            &C::FTablaDescuentos, [](const TTablaDescuentos& t) { return t.Datos().Tarifa; },
            TTipoColumna::CodigoEntero))
        .Entero("NCOPIASDOCS", &D::NCopiasDocs).Opcional()
        .Doble("PORRETENCION", &D::PorRetencion).Opcional()
        .FlagSN("CLIVALIDADO", &D::CliValidado).Opcional()
        .Doble("INCREMENTO", &D::Incremento).Opcional()
        .Texto("EAN13", &D::Ean13).Opcional()
        .Texto("CTACONANTICIPOS", &D::CtaConAnticipos).Opcional()
        .Doble("ANTICIPOS", &D::Anticipos).Opcional()
        .FlagSN("EFACTURABLE", &D::EFacturable).Opcional()
        .Entero("TIPOEFACTURA", &D::TipoEFactura).Opcional()
        .FechaCero("FECHA_NAC", &D::FechaNac).Opcional()
        .FlagSN("AVISO_CUMPLE", &D::AvisoCumple).Opcional()
        .FlagSN("AGRUPAR_SCTA", &D::AgruparScta).Opcional()
        .FlagSN("ROMPER_ALB", &D::RomperAlb).Opcional()
        .Texto("PATH_CARPETA_DOCUMENTACION", &D::PathCarpetaDocumentacion).Opcional()
        .Texto("CODIGO_HEINEKEN", &D::CodigoHeineken).Opcional()
        .Texto("TIPOCLIENTE_HEINEKEN", &D::TipoClienteHeineken).Opcional()
        .Texto("TIPOESTABLECIMIENTO_HEINEKEN", &D::TipoEstablecimientoHeineken).Opcional()
        .Texto("CODIGO_ESTRELLAGALICIA", &D::CodigoEstrellaGalicia).Opcional()
        .Texto("TIPOCLIENTE_ESTRELLAGALICIA", &D::TipoClienteEstrellaGalicia).Opcional()
        .Texto("CATEGORIA_ESTRELLAGALICIA", &D::CategoriaEstrellaGalicia).Opcional()
        .Texto("CODIGO_CLAS", &D::CodigoClas).Opcional()
        .Doble("DTO_MAT", &D::DtoMat).Opcional()
        .Doble("DTO_MO", &D::DtoMo).Opcional()
        .Doble("DTO_MAQ", &D::DtoMaq).Opcional()
        .Doble("DTO_ITEMS", &D::DtoItems).Opcional()
        .FlagSN("SINCRONIZADO", &D::Sincronizado).Opcional()
        .FechaHoraCero("TIMEUPDATE", &D::TimeUpdate).Opcional();
    columnas_direccion::Codigos(r);
    // The province's community, from the joined PROVINCIA and AUTONOMIA rows.
    r.Entero("AUTONOMIA_", [](auto& c) -> auto& { return c.GetProvincia().Datos().Autonomia; }).Opcional().SoloLectura()
        .Texto("AUTONOMIA", [](auto& c) -> auto& { return c.GetProvincia().Datos().NombreAutonomia; })
        .Opcional()
        .SoloLectura();
    columnas_direccion::Municipio(r, [](auto& c) -> auto& { return c.Datos().Municipio; });
    // Constante takes SQL text, hence the inner quotes. The column is written as 'E' whatever the
    // record holds, and TrasLeer sets IntstTipo to the same letter after a read.
    columnas_tercero::Intrastat<C, D>(r).Constante("INTST_TIPO", "'E'");
    // TARIFA_REP is read as an integer but handed to the writer as decimal text, so 3 goes out as
    // "3".
    columnas_tercero::ControlRiesgo<C, D>(r)
        .Propia("TARIFA_REP", TTipoColumna::Entero,
                [](C& c, const TValorCampo& v) { c.Datos().TarifaRep = static_cast<std::int32_t>(EnteroDeValor(v)); },
                [](const C& c) { return TValorCampo(std::to_string(c.Datos().TarifaRep)); })
        .Opcional()
        .FlagSN("ROMPER_POR_ORDEN", &D::RomperPorOrden).Opcional()
        .FlagSN("AGRUPAR_POR_MATRICULA", &D::AgruparPorMatricula).Opcional()
        .Doble("LONGITUD", &D::Longitud).Opcional()
        .Doble("LATITUD", &D::Latitud).Opcional();
    const char* unidades[] = {"OC_CODIGO", "OG_CODIGO", "UT_CODIGO"};
    // The position in the array is also the index given to Unidad, so the order of the names
    // decides which unit each column fills: OC_CODIGO is 0, OG_CODIGO 1 and UT_CODIGO 2. The index
    // is captured by value because the accessors outlive the loop.
    for (int i = 0; i < 3; ++i)
      r.Codigo(unidades[i], [i](auto& c) -> auto& { return c.GetCentrosAdministrativos().Unidad(i).Codigo; }).Opcional();
    // The collection account (as columnas_tercero::CuentaSeparada), read
    // without making it or its bank for a customer that has none.
    r.CodigoEntero("ENTIDAD_COBRO", [](auto& c) -> auto& { return c.GetBancoCobro().Datos().Entidad; }).Opcional()
        .EnvolverLectura(SinHacerSiIgual(
            &C::FBancoCobro, [](const TBanco& b) { return b.Datos().Entidad; }, TTipoColumna::CodigoEntero))
        .CodigoEntero("SUCURSAL_COBRO", [](auto& c) -> auto& { return c.GetBancoCobro().Datos().Sucursal; }).Opcional()
        .EnvolverLectura(SinHacerSiIgual(
            &C::FBancoCobro, [](const TBanco& b) { return b.Datos().Sucursal; }, TTipoColumna::CodigoEntero))
        .CodigoEntero("CUENTA_COBRO", [](auto& c) -> auto& { return c.GetCuentaCobro().Datos().Cuenta; }).Opcional()
        .EnvolverLectura(SinHacerSiIgual(
            &C::FCuentaCobro, [](const TCuentaBancaria& b) { return b.Datos().Cuenta; }, TTipoColumna::CodigoEntero))
        .FlagSN("ENVIO_DOCS_EMAIL", &D::EnvioDocsEmail).Opcional()
        // The loyalty card reads its own columns.
        .Propia("TFIDE_NUMERO_", TTipoColumna::Texto, SinLectura,
                DeTarjeta([](const TTarjetaFidelizacion& t) { return TValorCampo(t.Datos().Numero); }))
        .SoloEscritura()
        .Propia("TFIDE_TIPO_", TTipoColumna::Entero, SinLectura,
                DeTarjeta([](const TTarjetaFidelizacion& t) { return TValorCampo(std::int64_t{t.GetTipoTarjeta().Datos().Tipo}); }))
        .SoloEscritura()
        .Propia("TFIDE_SALDO", TTipoColumna::Entero, SinLectura,
                DeTarjeta([](const TTarjetaFidelizacion& t) { return TValorCampo(std::int64_t{t.Datos().Saldo}); }))
        .SoloEscritura()
        .Propia("TFIDE_ACTIVA", TTipoColumna::FlagSN, SinLectura,
                DeTarjeta([](const TTarjetaFidelizacion& t) { return TValorCampo(std::string(t.Datos().Activa ? "S" : "N")); }))
        .SoloEscritura()
        .Propia("TFIDE_SALDO_CONSOL", TTipoColumna::Entero, SinLectura,
                DeTarjeta([](const TTarjetaFidelizacion& t) { return TValorCampo(std::int64_t{t.Datos().SaldoConsol}); }))
        .SoloEscritura()
        .Propia("TFIDE_FECHA_CONSOL", TTipoColumna::FechaHoraCero, SinLectura,
                DeTarjeta([](const TTarjetaFidelizacion& t) { return TValorCampo(t.Datos().FechaConsol); }))
        .SoloEscritura()
        .Propia("LOPD_FECFIRMA", TTipoColumna::FechaHora,
                [](C& c, const TValorCampo& v) { c.Datos().LopdFecFirma = DobleDeValor(v); },
                [](const C& c) {
                  // The whole part of a TDateTime counts days, so a value without a day is no
                  // signature date: 0.75, a time alone, is written as NULL, while 45000.5 is
                  // written as it is.
                  const TDateTime f = c.Datos().LopdFecFirma;
                  return std::trunc(f) <= 0 ? TValorCampo() : TValorCampo(f);
                })
        .Opcional()
        .Propia("LOPD_FIRMADO", TTipoColumna::Entero,
                [](C& c, const TValorCampo& v) { c.Datos().LopdFirmado = EnteroDeValor(v) > 0; },
                [](const C& c) { return c.Datos().LopdFirmado ? TValorCampo(std::int64_t{1}) : TValorCampo(); })
        .Opcional()
        .Codigo("SEXO", &D::Sexo).Opcional()
        .FlagSN("ENVIO_FELICITACIONES", &D::EnvioFelicitaciones).Opcional()
        .FlagSN("ENVIO_PROMOCIONES", &D::EnvioPromociones).Opcional()
        .FlagSN("ENVIO_RECORDCITAS", &D::EnvioRecordCitas).Opcional()
        .FechaCero("ULT_FELICITACION", &D::UltFelicitacion).Opcional()
        .Entero("IDSINQRO", &D::IdSinqro).SoloInsertar().SoloEscritura()
        .Texto("TIPODOCUMENTO", &D::TipoDocumento).Opcional();
    for (const char* columna : kColumnasHuesped) r.Constante(columna, "NULL").SoloInsertar();
    r.FlagSN("ES_AGENCIA", &D::EsAgencia).Opcional()
        .Texto("ROPO", &D::Ropo).Opcional()
        .Texto("RETO_TIPOPER", &D::RetoTipOper).Opcional();
    return r;
  }();
  return d;
}

TCliente::TCliente()
    : FBanco(std::make_unique<TBanco>()),
      FTarjeta(std::make_unique<TTarjetaFidelizacion>()),
      FCentros(std::make_unique<TCentrosAdministrativos>()) {
  // The operation type starts empty here, whatever TDatosCliente gives it by default.
  Datos().TipoOper.clear();
  // The card holds a link back to this customer, so it has to be set before anyone uses the card.
  FTarjeta->SetTitular(this);
  CrearFicheros("FICHERO_CLIENTE");
  // The lists get a function, not a number: it reads Datos().Cliente each time it is called, so
  // they follow a key that is assigned, loaded or cleared later. It captures this, so it must not
  // be used after the customer is gone.
  const auto numero = [this] { return TValorCampo(std::int64_t{Datos().Cliente}); };
  FObservaciones.SetPropietario(numero);
  FDireccionesEnvio.SetPropietario(numero);
  FContactos.SetPropietario(numero);
  FSubcuentas.SetPropietario(numero);
}

// Pending reads are dropped, not carried out, and this happens before the members they would fill
// are destroyed.
TCliente::~TCliente() { DejarPendientes(); }

// Like the getters below, it makes the object on the first call even through a const customer.
// Code that only needs to know whether there is one should ask the member itself, as TrasModificar
// does with Hecho, because calling the getter is enough to make it.
TVendedor& TCliente::GetVendedor() const {
  return FVendedor.Get([] { return std::make_unique<TVendedor>(); }, kLimpiar);
}

TFormaPago& TCliente::GetFormaPago() const {
  return FFormaPago.Get([] { return std::make_unique<TFormaPago>(); }, kLimpiar);
}

TRuta& TCliente::GetRuta() const {
  return FRuta.Get([] { return std::make_unique<TRuta>(); }, kLimpiar);
}

TCuentaBancaria& TCliente::GetCuentaBancaria() const {
  // The account works on the customer's own bank object through a plain pointer. The constructor
  // makes that bank, so it exists before any account can ask for it.
  return FCuentaBancaria.Get([this] { return std::make_unique<TCuentaBancaria>(FBanco.get()); }, kLimpiar);
}

TGrupoCliente& TCliente::GetGrupo() const {
  return FGrupo.Get([] { return std::make_unique<TGrupoCliente>(); }, kLimpiar);
}

TBanco& TCliente::GetBancoCobro() const {
  return FBancoCobro.Get([] { return std::make_unique<TBanco>(); }, kLimpiar);
}

TCuentaBancaria& TCliente::GetCuentaCobro() const {
  // Making the collection account also makes the collection bank, since the account needs a
  // pointer to it.
  return FCuentaCobro.Get([this] { return std::make_unique<TCuentaBancaria>(&GetBancoCobro()); }, kLimpiar);
}

TTablaDescuentos& TCliente::GetTablaDescuentos() const {
  return FTablaDescuentos.Get([] { return std::make_unique<TTablaDescuentos>(); }, kLimpiar);
}

TCarteraCobros& TCliente::GetCartera() const {
  // The ledger is built on a customer it may change, while this getter is const, hence the cast.
  return FCartera.Get([this] { return NuevaCartera(const_cast<TCliente&>(*this)); }, LimpiarCarteraCliente);
}

void TCliente::Limpiar() {
  LeerPendientes();  // the attached files stay
  // These two values survive a clear: they are saved here because the base clearing resets the
  // whole record, and put back once it has finished.
  const char intstTipo = Datos().IntstTipo;
  const std::int32_t idSinqro = Datos().IdSinqro;
  TObjetoDeclarado::Limpiar();
  Datos().IntstTipo = intstTipo;
  Datos().IdSinqro = idSinqro;
}

void TCliente::TrasLimpiar() {
  // A cleared customer counts as registered now. One clock reading fills both fields, so they
  // start out exactly equal.
  Datos().FechaAlta = Datos().TimeUpdate = RelojActual().Now();
  LimpiarProvinciaPais();
  FGrupo.Limpiar(kLimpiar);
  FRuta.Limpiar(kLimpiar);
  FCuentaBancaria.Limpiar(kLimpiar);
  for (TObjetoGestion* o : std::initializer_list<TObjetoGestion*>{FBanco.get(), FCentros.get(), FTarjeta.get()})
    o->Limpiar();
  FFormaPago.Limpiar(kLimpiar);
  FVendedor.Limpiar(kLimpiar);
  FTablaDescuentos.Limpiar(kLimpiar);
  FCuentaCobro.Limpiar(kLimpiar);
  FBancoCobro.Limpiar(kLimpiar);
  FCartera.Limpiar(LimpiarCarteraCliente);
  FObservaciones.Limpiar();
  FDireccionesEnvio.Limpiar();
  FContactos.Limpiar();
  FSubcuentas.Limpiar();
  // The emptied list must not pass for a loaded one: TrasModificar would then save it in place of
  // the stored subaccounts.
  FSubcuentas.SetCargado(false);
  LimpiarAutomoviles();
}

TCliente& TCliente::Copiar(const TCliente& origen) {
  // Copying onto itself has to stop here, as CopiarObjetos empties each list before filling it
  // from the source and would leave nothing to copy.
  if (&origen == this) return *this;
  // The record is saved whole before the base copy overwrites it. The last greeting date, IdSinqro
  // and the agency flag belong to this customer and are put back afterwards.
  const TDatosCliente propios = Datos();
  TObjetoDeclarado::Copiar(origen);
  Datos().UltFelicitacion = propios.UltFelicitacion;
  Datos().IdSinqro = propios.IdSinqro;
  Datos().EsAgencia = propios.EsAgencia;
  return *this;
}

// Leaves this customer as if it had made the load itself. It starts from Copiar and then adds what
// an ordinary copy leaves out: the three kept fields, the CID, the contacts, the notes and the
// files.
TCliente& TCliente::CopiarLeido(const TCliente& leido) {
  if (&leido == this) return *this;
  Copiar(leido);
  // Its load reads the province's row, its own country with it, which Copiar leaves.
  GetProvincia().GetPais().Copiar(leido.GetProvincia().GetPais());
  TDatosCliente& d = Datos();
  // Copiar has just restored this customer's own values here; in place of a load the source's
  // values must win.
  d.UltFelicitacion = leido.Datos().UltFelicitacion;
  d.IdSinqro = leido.Datos().IdSinqro;
  d.EsAgencia = leido.Datos().EsAgencia;
  SetCID(leido.GetCID());
  // When the two sides already agree without being made, the copy is skipped and neither object is
  // created; the same test guards the collection bank below.
  if (!FFormaPago.IgualSinHacer(leido.FFormaPago)) GetFormaPago().CopiarLeido(leido.GetFormaPago());
  FBanco->CopiarLeido(*leido.FBanco);
  if (!FBancoCobro.IgualSinHacer(leido.FBancoCobro)) GetBancoCobro().CopiarLeido(leido.GetBancoCobro());
  // CopiarObjetos does not touch the contacts, so they are rebuilt here.
  FContactos.Limpiar();
  for (int i = 0; i < leido.FContactos.GetCount(); ++i)
    FContactos.Agregar(std::make_unique<TContactoCliente>()).Copiar(leido.FContactos.GetItem(i));
  // The source's notes and files may not have been read yet, so copying them now could take
  // incomplete lists. This customer waits for the same pending read instead, and the copies below
  // are left out.
  if (leido.FPendientes) {
    EsperarPendientes(leido.FPendientes);
    return *this;
  }
  // The source is complete. A pending read of this customer's own would otherwise later overwrite
  // the notes and files copied below.
  DejarPendientes();
  FObservaciones.Limpiar();
  for (int i = 0; i < leido.FObservaciones.GetCount(); ++i) {
    TObservacionSeguimiento& o = FObservaciones.Agregar(std::make_unique<TObservacionSeguimiento>());
    o.Copiar(leido.FObservaciones.GetItem(i));
    // The copied note must point to this customer, not to the one it was copied from.
    o.SetCliente(this);
  }
  // The flag travels with the list, so that a list not loaded in the source is not taken for a
  // complete one here.
  FObservaciones.SetCargado(leido.FObservaciones.GetCargado());
  GetFicheros()->CopiarDe(*leido.GetFicheros());
  return *this;
}

void TCliente::CopiarObjetos(const TCliente& origen) {
  // For the members made on first use, the holder is asked first whether it can settle the copy
  // without an object. Only when it cannot are both sides made and copied in full, so copying a
  // plain customer does not create a set of empty objects.
  if (!FVendedor.IgualSinHacer(origen.FVendedor)) GetVendedor().Copiar(origen.GetVendedor());
  // An unmade payment method's banks are as new ones (cleared or not), which its
  // copy keeps.
  if (!FFormaPago.CopiarSinHacer(origen.FFormaPago)) GetFormaPago().Copiar(origen.GetFormaPago());
  if (!FRuta.CopiarSinHacer(origen.FRuta)) GetRuta().Copiar(origen.GetRuta());
  if (!FCuentaBancaria.CopiarSinHacer(origen.FCuentaBancaria))
    GetCuentaBancaria().Copiar(origen.GetCuentaBancaria());
  if (!FTablaDescuentos.IgualSinHacer(origen.FTablaDescuentos))
    GetTablaDescuentos().Copiar(origen.GetTablaDescuentos());
  CopiarProvinciaPais(origen);
  FCentros->Copiar(*origen.FCentros);
  if (!FCuentaCobro.IgualSinHacer(origen.FCuentaCobro)) GetCuentaCobro().Copiar(origen.GetCuentaCobro());
  FTarjeta->Copiar(*origen.FTarjeta);
  if (!FGrupo.CopiarSinHacer(origen.FGrupo)) GetGrupo().Copiar(origen.GetGrupo());

  // Items are made anew and then tied to this customer, so the two lists share nothing and the
  // source can be changed or destroyed freely.
  FDireccionesEnvio.Limpiar();
  for (int i = 0; i < origen.FDireccionesEnvio.GetCount(); ++i) {
    TDireccionEnvio& d = FDireccionesEnvio.Agregar(std::make_unique<TDireccionEnvio>());
    d.Copiar(origen.FDireccionesEnvio.GetItem(i));
    d.SetCliente(this);
  }
  FSubcuentas.Limpiar();
  for (int i = 0; i < origen.FSubcuentas.GetCount(); ++i) {
    const TSubcuenta& s = origen.FSubcuentas.GetItem(i);
    TSubcuenta& copia = FSubcuentas.Agregar(std::make_unique<TSubcuenta>());
    copia.Copiar(s);
    // Assigned separately from Copiar: the copied subaccount keeps the customer number it had in
    // the source, even when this customer has another.
    copia.NumeroCliente() = s.NumeroCliente();
  }
  LimpiarAutomoviles();
  for (const auto& a : origen.FAutomoviles) FAutomoviles.Agregar(std::make_unique<TAutomovil>()).Copiar(*a);
  // Both flags are set after the lists are refilled, so the clearing calls above cannot undo them.
  // If the source had not loaded its subaccounts or vehicles, the copy is not loaded either and
  // TrasModificar leaves the stored ones alone.
  FSubcuentas.SetCargado(origen.FSubcuentas.GetCargado());
  FAutomovilesCargados = origen.FAutomovilesCargados;
}

void TCliente::LeerDeDataSet(TIBCustomStatement& dataset) { LeerConMarca(*this, dataset, "Cliente", true); }

void TCliente::TrasLeer(TIBCustomStatement& dataset) {
  // Each related object picks its own columns from the same joined row, so no further query is
  // needed for them.
  auto leer = [this, &dataset](TObjetoGestion& o) { LeerRelacionado(*this, o, dataset); };
  // Those made on first use stay unmade while their columns are NULL.
  if (!FGrupo.LeerSinHacer(dataset)) leer(GetGrupo());
  // The group is the joined GRUPO_CLIENTE row: a GRUPO that names no group reads
  // empty. A row read without that join keeps the customer's own column, so that
  // writing it back loses nothing (an unmade group's code is empty).
  if (dataset.FindField("GRUPO_CLIENTE_") == nullptr)
    if (const TField* grupo = dataset.FindField("GRUPO"))
      if (std::string codigo = grupo->AsString(); FGrupo.Hecho() || !codigo.empty())
        GetGrupo().Datos().GrupoCliente = std::move(codigo);
  columnas_tercero::LeerControlRiesgo(dataset, Datos().ControlRiesgo, Datos().ControlRiesgoEn);
  if (!FCuentaBancaria.LeerSinHacer(dataset)) leer(GetCuentaBancaria());
  leer(*FBanco);
  if (!FFormaPago.LeerSinHacer(dataset)) leer(GetFormaPago());
  if (!FRuta.LeerSinHacer(dataset)) leer(GetRuta());
  // Matches the constant that the declaration writes, so the record agrees with the row after the
  // next save.
  Datos().IntstTipo = 'E';
  leer(*FCentros);
  leer(*FTarjeta);
  // Set again after the read, so that the card's holder is this customer whatever the reading left
  // there.
  FTarjeta->SetTitular(this);
}

// Outer joins keep the customer's row when a related one is missing; its columns are then NULL.
// The bank is joined through the account, so without a matching CUENTABANCARIA row there is no
// bank data either. The argument goes into the select list as it stands and must be valid SQL over
// the aliases, GC being the group. Whether it yields GRUPO_CLIENTE_ decides how TrasLeer treats
// GRUPO. The text ends in a line break with no WHERE, so that callers can append their own.
std::string TCliente::SqlFila(std::string_view grupo) {
  return "SELECT C.*, FP.*, RT.*, CB.*, B.*, " + std::string(grupo) +
         ", FTT.*, PR.AUTONOMIA_, A.AUTONOMIA, A3I.CLIENTE_CID\n"
         "FROM CLIENTE C \n"
         "LEFT OUTER JOIN FORMAPAGO FP ON C.FORMAPAGO_=FP.FORMAPAGO_ \n"
         "LEFT OUTER JOIN RUTA RT ON C.RUTA_=RT.RUTA_ \n"
         "LEFT OUTER JOIN CUENTABANCARIA CB ON C.CUENTA_=CB.CUENTA_ AND C.ENTIDAD=CB.ENTIDAD AND "
         "C.SUCURSAL=CB.SUCURSAL \n"
         "LEFT OUTER JOIN BANCO B ON CB.ENTIDAD=B.ENTIDAD AND CB.SUCURSAL=B.SUCURSAL \n"
         "LEFT OUTER JOIN GRUPO_CLIENTE GC ON GC.GRUPO_CLIENTE_=C.GRUPO\n"
         "LEFT OUTER JOIN FIDE_TIPO_TARJETA FTT ON FTT.FIDE_TT_TIPO_=C.TFIDE_TIPO_\n"
         "LEFT OUTER JOIN PROVINCIA PR ON PR.PROVINCIA_=C.PROVINCIA_\n"
         "LEFT OUTER JOIN AUTONOMIA A ON A.AUTONOMIA_=PR.AUTONOMIA_\n"
         "LEFT OUTER JOIN A3INNUVA_CLIENTE A3I ON A3I.CLIENTE_=C.CLIENTE_\n";
}

int TCliente::Consultar(TIBQuery& query) { return ConsultarCon(query, TLectura::Completa); }

int TCliente::ConsultarParaDocumento(TIBQuery& query) { return ConsultarCon(query, TLectura::ParaDocumento); }

int TCliente::ConsultarFilaYContactos(TIBQuery& query) { return ConsultarCon(query, TLectura::FilaYContactos); }

// The three public loads differ only in depth. FilaYContactos reads the row and the contacts;
// ParaDocumento adds the administrative centres, province, country and delivery addresses;
// Completa adds the notes and files. A full load replaces whatever was pending, so it can drop it.
int TCliente::ConsultarCon(TIBQuery& query, TLectura lectura) {
  if (lectura == TLectura::Completa)
    DejarPendientes();
  else
    LeerPendientes();  // what this read leaves as it was
  query.Close();
  query.SQL().SetText(SqlFila() + "WHERE C.cliente_ = :cliente_");
  query.ParamByName("cliente_").SetAsInteger(Datos().Cliente);
  const int filas = LeerPrimeraFila(query);
  // With no row found none of the child loads run and the new and modified flags stay as they
  // were; the caller sees 0.
  if (filas > 0) {
    if (lectura != TLectura::FilaYContactos) {
      FCentros->Consultar(query);
      GetProvincia().Consultar(query);
      GetPais().Consultar(query);
      FDireccionesEnvio.Cargar(query);
    }
    FContactos.Cargar(query);
    // Subaccounts and vehicles are not read here, only marked as not loaded. Lists left from an
    // earlier customer would otherwise be written under this one's number by TrasModificar.
    FSubcuentas.SetCargado(false);
    FAutomovilesCargados = false;
    if (lectura == TLectura::Completa) {
      FObservaciones.Cargar(query);
      // The list loads the notes without their link to the customer, so it is set on each one
      // afterwards.
      for (int i = 0; i < FObservaciones.GetCount(); ++i) FObservaciones.GetItem(i).SetCliente(this);
      GetFicheros()->Cargar(query);
    }
    // Last, once the loads have filled the object, so that a customer just read counts as stored
    // and unchanged.
    SetNuevo(false);
    SetModificado(false);
  }
  return filas;
}

int TCliente::Insertar(TIBSQL& sql) {
  // Fills the date only when it is 0, so one set by the caller is kept.
  if (Datos().FechaAlta == 0) Datos().FechaAlta = RelojActual().Now();
  try {
    return TObjetoGestion::Insertar(sql);
  } catch (const EIBError&) {
    throw;  // kept whole (a runtime_error with the same text): a number taken meanwhile is told by its code
  } catch (const std::exception& e) {
    // Other failures reach the caller as a runtime_error with the same text. This handler must
    // stay after the one for EIBError, which it would otherwise catch too, losing the error code.
    throw std::runtime_error(e.what());
  }
}

// Runs once the row exists. Delivery addresses, contacts and subaccounts are written by
// TrasModificar, not here.
void TCliente::TrasInsertar(TIBSQL& sql) {
  Observaciones().Insertar(sql);
  GetFicheros()->Guardar(sql);
}

void TCliente::TrasModificar(TIBSQL& sql) {
  Observaciones().Guardar(sql);
  FDireccionesEnvio.Guardar(sql);
  FContactos.GuardarEnSitio(sql);
  // Only a loaded list is saved: one that was not read is empty or out of date, and saving it
  // could not tell that from subaccounts the user removed.
  if (FSubcuentas.GetCargado()) FSubcuentas.GuardarEnSitio(sql);
  // Vehicles are replaced as a whole, deleted and then inserted. The flag is what protects the
  // stored ones: without it, changing a customer whose vehicles were not read would delete them.
  if (FAutomovilesCargados) {
    EliminarAutomoviles(sql);
    InsertarAutomoviles(sql);
  }
  // Hecho is asked first so that the getter does not make an account just to find it unmodified.
  // The bank in the next test is made in the constructor and needs no such question.
  if (FCuentaBancaria.Hecho() && GetCuentaBancaria().GetModificado()) GetCuentaBancaria().GuardarIban(sql);
  if (FBanco->GetModificado()) FBanco->GuardarBic(sql);
  GetFicheros()->GuardarCambios(sql);
}

int TCliente::Eliminar(TIBSQL& sql) {
  // Comes before the first delete, so that a refusal leaves the database untouched.
  ExigirLecturaCompleta();
  FObservaciones.Eliminar(sql);
  // The notes go before the customer they belong to; the result counts the customer's row alone.
  return TObjetoGestion::Eliminar(sql);
}

std::int32_t TCliente::BuscarCodigoLibre(TIBQuery& query, std::int32_t desde, std::int32_t hasta) {
  query.Close();
  // Both ends are included and the order must be ascending, because the search below compares each
  // key with a candidate that rises by one per row.
  query.SQL().SetText(
      "SELECT cliente_ FROM cliente where cliente_>=:inicial and cliente_<=:final ORDER BY cliente_ ASC;");
  query.ParamByName("inicial").SetAsInteger(desde);
  query.ParamByName("final").SetAsInteger(hasta);
  query.Open();
  // The start of the range is the answer when no customer lies within it.
  std::int32_t codigo = desde;
  if (!query.IsEmpty()) {
    // Past the last row the cursor keeps that row's values: the candidate then
    // no longer falls below them and the walk ends on the end of the rows.
    for (query.First(); codigo < hasta; query.Next(), ++codigo) {
      // Rows and candidate advance together, so a key above the candidate reveals a gap. With
      // desde 10, hasta 20 and keys 10, 11, 13 the candidate reaches 12 as the row shows 13, and
      // 12 is returned. With keys 10 and 11 alone the rows end as it reaches 12, which is again
      // the answer.
      if (codigo < query.Fields(0).AsInteger() || query.Eof()) break;
    }
  }
  query.Close();
  return codigo;
}
