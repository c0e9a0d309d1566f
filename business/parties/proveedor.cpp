/*
 * Reads, writes and copies suppliers. One column table drives the row in both directions; TrasLeer
 * then fills the payment method, account and bank from the same joined row, and Consultar goes on
 * to the places, contacts and files with further queries. An update writes the row first and the
 * rest only if that row was found. The owned objects are built once and refilled in place, since
 * each account is built on a pointer to its bank.
 */
#include "business/parties/proveedor.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "business/core/ficheros.h"
#include "business/places/columnas_direccion.h"
#include "business/parties/columnas_tercero.h"
#include "business/parties/lectura_tercero.h"
#include "business/parties/posible_proveedor.h"
#include "business/treasury/banco.h"
#include "business/treasury/cuenta_bancaria.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "platform/rtl/clock.h"

namespace {

// Serves as the reader of FORMAPAGO_, whose registration takes both a reader and a writer;
// TrasLeer lets the payment method read the code itself.
void SinLectura(TProveedor&, const TValorCampo&) {}

}  // namespace

// Columns in the order they are read: a required column the row lacks ends the
// reading there.
const TRegistro<TProveedor>& TProveedor::Declaracion() {
  using D = TDatosProveedor;
  using P = TProveedor;
  static const auto d = [] {
    TRegistro<P> r({.nombre = "Proveedor", .codigoEntidad = "PROV", .longitudCodigo = 8}, "PROVEEDOR");
    // PROVEEDOR_CID comes from the joined A3INNUVA_PROVEEDOR table, not from PROVEEDOR, so it must
    // stay out of the inserts and updates.
    r.Clave("PROVEEDOR_", &D::Proveedor)
        .Texto("NOMBRE", &D::Nombre).EsDescripcion()
        .Texto("NIF", &D::Nif)
        .Propia("PROVEEDOR_CID", TTipoColumna::Texto, [](P& p, const TValorCampo& v) { p.SetCID(TextoDeValor(v)); },
                [](const P& p) { return TValorCampo(p.GetCID()); })
        .Opcional().SoloLectura()
        .Texto("DIRECCION", &D::Direccion)
        .Texto("POBLACION", &D::Poblacion)
        .Texto("CPOSTAL", &D::CPostal);
    columnas_tercero::NombreLeido(r, "PROVINCIA", [](auto& p) -> auto& { return p.Datos().NombreProvincia; },
                                  [](auto& p) -> auto& { return p.GetProvincia().Datos().Nombre; })
        .Opcional();
    columnas_tercero::NombreLeido(r, "PAIS", [](auto& p) -> auto& { return p.Datos().NombrePais; },
                                  [](auto& p) -> auto& { return p.GetPais().Datos().Nombre; })
        .Opcional();
    columnas_direccion::Codigos(r);
    columnas_direccion::Municipio(r, [](auto& p) -> auto& { return p.Datos().Municipio; });
    r.Texto("TLFFIJO", &D::TlfFijo)
        .Texto("TLFMOVIL", &D::TlfMovil)
        .Texto("FAX", &D::Fax)
        .Texto("EMAIL", &D::Email)
        .Texto("WWW", &D::Www)
        .Letra("CEE", &D::Cee)
        .Texto("OBSERVACIONES", &D::Observaciones)
        .Entero("TIPOIVA", &D::TipoIva)
        .Doble("DTO", &D::Dto)
        .Doble("RECFINANCIERO", &D::RecFinanciero)
        .Texto("CTACON", &D::CtaCon)
        .Doble("SALDO", &D::Saldo)
        .Doble("DEBE", &D::Debe)
        .Doble("HABER", &D::Haber)
        .Texto("TIPOOPER", &D::TipoOper)
        .FechaCero("FECHAALTA", &D::FechaAlta)
        .Letra("ACTIVO", &D::Activo)
        .FlagSN("PRVVALIDADO", &D::PrvValidado)
        // The payment method reads its own columns.
        .Propia("FORMAPAGO_", TTipoColumna::CodigoEntero, SinLectura,
                [](const P& p) { return declaracion_detail::AValor(p.GetFormaPago().Datos().FormaPago, TTipoColumna::CodigoEntero); })
        .SoloEscritura()
        .Entero("DIAPAGO1", &D::DiaPago1)
        .Entero("DIAPAGO2", &D::DiaPago2)
        .Entero("DIAPAGO3", &D::DiaPago3);
    // The reason is blanked only on its way to the table. With Activo 'S' and ObsEstado "closed"
    // the row gets an empty text while the record still holds "closed"; any other letter stores
    // the reason.
    columnas_tercero::Vendedor(r, "VENDEDOR_PRO", [](auto& p) -> auto& { return p.GetVendedor(); })
        .Opcional()
        .Propia("OBS_ESTADO", TTipoColumna::Texto, [](P& p, const TValorCampo& v) { p.Datos().ObsEstado = TextoDeValor(v); },
                [](const P& p) { return TValorCampo(p.Datos().Activo == 'S' ? std::string() : p.Datos().ObsEstado); })
        .Doble("PORRETENCION", &D::PorRetencion)
        .Entero("TIPORETENCION", &D::TipoRetencion)
        .Doble("LIMITECOMPRA", &D::LimiteCompra);
    columnas_tercero::ControlRiesgo<P, D>(r)
        .Doble("PORIMPESPECIAL", &D::PorImpEspecial)
        .Texto("CTACONANTICIPOS", &D::CtaConAnticipos)
        .Doble("ANTICIPOS", &D::Anticipos);
    columnas_tercero::CuentaSeparada(r, "_PAGO", [](auto& p) -> auto& { return p.GetBancoPago(); },
                                     [](auto& p) -> auto& { return p.GetCuentaPago(); });
    columnas_tercero::CuentaUnida(r, [](auto& p) -> auto& { return p.GetBanco(); },
                                  [](auto& p) -> auto& { return p.GetCuentaBancaria(); })
        .Texto("PATH_CARPETA_DOCUMENTACION", &D::PathCarpetaDocumentacion).Opcional();
    columnas_tercero::Intrastat<P, D>(r)
        .Constante("INTST_TIPO", "'I'").SoloInsertar()
        .Letra("CRITERIOCAJA", &D::CriterioCaja).Opcional()
        .Texto("ROPO", &D::Ropo).Opcional()
        .Texto("RETO_TIPOPER", &D::RetoTipOper).Opcional();
    return r;
  }();
  return d;
}

// Members are built in the header's order, whatever the order here: each bank must be declared
// before the account that takes its pointer, and is then destroyed after it. NuevaCartera receives
// a supplier whose seller and contacts do not exist yet, so it must not reach for them.
TProveedor::TProveedor()
    : FFormaPago(std::make_unique<TFormaPago>()),
      FBanco(std::make_unique<TBanco>()),
      FCuentaBancaria(std::make_unique<TCuentaBancaria>(FBanco.get())),
      FBancoPago(std::make_unique<TBanco>()),
      FCuentaPago(std::make_unique<TCuentaBancaria>(FBancoPago.get())),
      FCartera(NuevaCartera(*this)),
      FVendedor(std::make_unique<TVendedor>()) {
  TDatosProveedor& d = Datos();
  d.TipoIva = 0;
  d.TipoOper.clear();
  d.Activo = d.Cee = '\0';
  CrearFicheros("FICHERO_PROVEEDOR");
}

TProveedor::~TProveedor() = default;

void TProveedor::Limpiar() {
  const char intstTipo = Datos().IntstTipo;
  TObjetoDeclarado::Limpiar();
  Datos().IntstTipo = intstTipo;
}

void TProveedor::TrasLimpiar() {
  Datos().FechaAlta = RelojActual().Now();
  LimpiarProvinciaPais();
  FFormaPago->Limpiar();
  // Code 0 is stored as NULL, so a cleared supplier is saved without a payment method, whatever
  // the line above leaves in the code.
  FFormaPago->Datos().FormaPago = 0;
  for (TObjetoGestion* o : std::initializer_list<TObjetoGestion*>{FVendedor.get(), FCuentaBancaria.get(), FBanco.get(),
                                                                  FCuentaPago.get(), FBancoPago.get()})
    o->Limpiar();
  LimpiarCartera(*FCartera);
  LimpiarContactos();
}

TProveedor& TProveedor::Copiar(const TProveedor& origen) {
  if (&origen == this) return *this;
  return TObjetoDeclarado::Copiar(origen);
}

TProveedor& TProveedor::CopiarLeido(const TProveedor& leido) {
  if (&leido == this) return *this;
  Copiar(leido);
  // No row: Consultar leaves the rest as it was.
  if (!leido.GetCargado()) return *this;
  // Its load reads the province's row, its own country with it, which Copiar leaves.
  GetProvincia().GetPais().Copiar(leido.GetProvincia().GetPais());
  SetCID(leido.GetCID());
  // Carries the mark over, so that Modificar refuses the copy as it would the supplier that was
  // read.
  if (!leido.GetErrorLectura().empty()) MarcarErrorLectura(leido.GetErrorLectura());
  FFormaPago->CopiarLeido(*leido.FFormaPago);
  FBanco->CopiarLeido(*leido.FBanco);
  FBancoPago->CopiarLeido(*leido.FBancoPago);
  // Emptied first, or the earlier contacts would stay among the new ones. Each contact's flags are
  // set after its Copiar so that they end up equal to the source's.
  FContactos.Limpiar();
  for (int i = 0; i < leido.FContactos.GetCount(); ++i) {
    const TContactoProveedor& origen = leido.FContactos.GetItem(i);
    TContactoProveedor& contacto = FContactos.Agregar(std::make_unique<TContactoProveedor>());
    contacto.Copiar(origen);
    contacto.SetNuevo(origen.GetNuevo());
    contacto.SetModificado(origen.GetModificado());
    contacto.SetCargado(origen.GetCargado());
  }
  FContactos.SetCargado(leido.FContactos.GetCargado());
  GetFicheros()->CopiarDe(*leido.GetFicheros());
  MarcarCargado();
  return *this;
}

void TProveedor::CopiarObjetos(const TProveedor& origen) {
  FVendedor->Copiar(*origen.FVendedor);
  FFormaPago->Copiar(*origen.FFormaPago);
  FCuentaBancaria->Copiar(*origen.FCuentaBancaria);
  FCuentaPago->Copiar(*origen.FCuentaPago);
  CopiarProvinciaPais(origen);
}

void TProveedor::LeerDeDataSet(TIBCustomStatement& dataset) {
  LeerConMarca(*this, dataset, "Proveedor", false);
  MarcarCargado();
}

void TProveedor::TrasLeer(TIBCustomStatement& dataset) {
  auto leer = [this, &dataset](TObjetoGestion& o) { LeerRelacionado(*this, o, dataset); };
  leer(*FFormaPago);
  columnas_tercero::LeerControlRiesgo(dataset, Datos().ControlRiesgo, Datos().ControlRiesgoEn);
  leer(*FCuentaBancaria);
  leer(*FBanco);
  // Limpiar keeps this letter, so a supplier read once still has 'I' after being cleared, while a
  // new one has none until its first read.
  Datos().IntstTipo = 'I';
}

// Outer joins keep a supplier that lacks a joined row. The bank hangs from the account, not from
// the supplier: with ENTIDAD 49 and SUCURSAL 1 but a NULL CUENTA_, no account matches, since NULL
// equals nothing, and the bank columns come back NULL as well. The closing line break lets callers
// append their WHERE.
std::string TProveedor::SqlFila() {
  return "SELECT P.*, FP.*, CB.*, B.*, A3I.PROVEEDOR_CID\n"
         "FROM PROVEEDOR P\n"
         "LEFT OUTER JOIN FORMAPAGO FP ON P.FORMAPAGO_=FP.FORMAPAGO_\n"
         "LEFT OUTER JOIN CUENTABANCARIA CB ON P.CUENTA_=CB.CUENTA_ AND P.ENTIDAD=CB.ENTIDAD AND "
         "P.SUCURSAL=CB.SUCURSAL LEFT OUTER JOIN BANCO B ON CB.ENTIDAD=B.ENTIDAD AND CB.SUCURSAL=B.SUCURSAL\n"
         "LEFT OUTER JOIN A3INNUVA_PROVEEDOR A3I ON A3I.PROVEEDOR_=P.PROVEEDOR_\n";
}

int TProveedor::Consultar(TIBQuery& query) {
  query.Close();
  query.SQL().SetText(SqlFila() + "WHERE P.proveedor_ = :proveedor_");
  query.ParamByName("proveedor_").SetAsString(Datos().Proveedor);
  const int filas = LeerPrimeraFila(query);
  if (filas > 0) {
    // Both lookups depend on keys the supplier's row has just supplied and reuse the same query,
    // so everything needed from that row must have been read before this point.
    GetProvincia().Consultar(query);
    GetPais().Consultar(query);
    try {
      CargarContactos(query);
    } catch (const std::exception&) {
      // The supplier loads without the contacts it could not read.
    }
    GetFicheros()->Cargar(query);
    SetNuevo(false);
    SetModificado(false);
  }
  return filas;
}

int TProveedor::Insertar(TIBSQL& sql) {
  TDatosProveedor& d = Datos();
  d.FechaAlta = RelojActual().Now();
  // A day left at 0 moves to the front: 25, 10, 0 becomes 0, 10, 25, so after an insert DiaPago1
  // may be 0 while later days are set.
  std::array<std::int16_t, 3> dias{d.DiaPago1, d.DiaPago2, d.DiaPago3};
  std::stable_sort(dias.begin(), dias.end());
  d.DiaPago1 = dias[0];
  d.DiaPago2 = dias[1];
  d.DiaPago3 = dias[2];
  return TObjetoGestion::Insertar(sql);
}

// The files follow the supplier's own row. Contacts are left to the caller, who has to call
// GuardarContactos for a new supplier.
void TProveedor::TrasInsertar(TIBSQL& sql) { GetFicheros()->Guardar(sql); }

int TProveedor::Modificar(TIBSQL& sql) {
  // Comes before any write: a supplier read only in part lacks the values of the columns not
  // reached, and saving it would overwrite the stored ones.
  ExigirLecturaCompleta();
  const int filas = Ejecutar(sql, Declaracion().SqlModificar());
  // No supplier row: nothing of it is written.
  if (filas > 0) {
    // Delete, then insert, because the numbers are given anew: if the second of contacts 1, 2, 3
    // was removed, the rest are saved as 1 and 2, which would meet the old rows.
    EliminarContactos(sql);
    GuardarContactos(sql);
    if (FCuentaBancaria->GetModificado()) FCuentaBancaria->GuardarIban(sql);
    if (FBanco->GetModificado()) FBanco->GuardarBic(sql);
    GetFicheros()->GuardarCambios(sql);
  }
  sql.Close();
  MarcarCargado();
  return filas;
}

TProveedor& TProveedor::AsignarDePosibleProveedor(const TPosibleProveedor& posible) {
  const TDatosPosibleProveedor& p = posible.Datos();
  TDatosProveedor& d = Datos();
  d.Proveedor = p.PosibleProveedor;
  d.Nombre = p.Nombre;
  d.Nif = p.Nif;
  d.Direccion = p.Direccion;
  d.Poblacion = p.Poblacion;
  d.NombreProvincia = p.Provincia;
  d.CPostal = p.CPostal;
  d.NombrePais = p.Pais;
  d.TlfFijo = p.TlfFijo;
  d.TlfMovil = p.TlfMovil;
  d.Fax = p.Fax;
  FVendedor->Copiar(posible.GetVendedor());
  d.Email = p.Email;
  d.Observaciones = p.Observaciones;
  d.FechaAlta = DateOf(RelojActual().Now());
  // Needed besides the two texts set above, because the saved PROVINCIA and PAIS come from these
  // embedded objects.
  CopiarProvinciaPais(posible);
  return *this;
}

int TProveedor::ActualizarSaldo(TIBSQL& sql) {
  return columnas_tercero::ActualizarImportes(sql, *this, {{"SALDO", Datos().Saldo}});
}

int TProveedor::ActualizarDebeHaber(TIBSQL& sql, double debe, double haber) {
  return columnas_tercero::ActualizarImportes(sql, *this, {{"DEBE", debe}, {"HABER", haber}});
}

// The sum is made on the stored values, not on the record's, which may be out of date: with DEBE
// 100 and HABER 250 stored, adding 50 and 0 gives 150 and 250, and SALDO 100.
int TProveedor::SumarDebeHaber(TIBSQL& sql, double debe, double haber) {
  return columnas_tercero::SumarImportes(sql, *this, debe, haber, true, Datos());
}

// The contact set is told the supplier's code afresh before each load, delete or insert, because
// the code in the record can change in between, as when a prospect is assigned.
int TProveedor::CargarContactos(TIBQuery& query) {
  FijarPropietario();
  return FContactos.Cargar(query);
}

int TProveedor::EliminarContactos(TIBSQL& sql) {
  FijarPropietario();
  return FContactos.Eliminar(sql);
}

int TProveedor::GuardarContactos(TIBSQL& sql) {
  FijarPropietario();
  return FContactos.Insertar(sql);
}
