// TCliente: a customer (table CLIENTE, integer key CLIENTE_), with what the
// server needs around it: the master records it points to (seller, payment
// method, route, bank account and collection account with their banks, group,
// discount table, loyalty card, municipality, province, country, e-invoicing
// centres), its receivables ledger, its attached files (FICHERO_CLIENTE) and its
// satellite lists (follow-up notes, shipping addresses, contacts, sub-accounts,
// vehicles). It owns all of them. Every sales document holds one.
//
// Reading takes each column only when the row has it, so a row of any width
// serves (the joined load, SELECT *, a list's few columns); a related object
// reads its own columns from the same row, a repeated name giving its first
// occurrence. A value that does not convert marks the customer as read only in
// part (GetErrorLectura) and leaves the flags as they were; such a record is
// never written back.
//
// Writes come from the one declaration: zero dates are stored as 30/12/1899
// (LOPD_FECFIRMA below one day as NULL), empty codes as NULL, empty texts as
// empty texts, INTST_TIPO as 'E'. The insert fills a FECHAALTA of 0 with the
// moment of the call, writes a payment method of -1 as NULL (the update writes
// -1), IDSINQRO, and NULL into the hotel-guest columns, which the update leaves
// alone; then it writes the notes and the attached files. The update rewrites
// notes and addresses, the contacts and the sub-accounts in place (rows keep their
// numbers and what the record does not hold; sub-accounts only once their list
// was loaded), the vehicles only once their list was loaded, the
// account's IBAN and the bank's BIC when marked modified, and the attached files
// only when the loaded set changed. An update that finds no customer row writes
// nothing else and returns 0. Addresses are numbered 1..n by position on save;
// contacts and sub-accounts keep their numbers.
//
// No operation commits; database errors reach the caller (the insert's as a plain
// exception carrying the database's message).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "business/core/conjunto_detalle.h"
#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"
#include "business/parties/cartera_tercero.h"
#include "business/parties/cliente_miembro.h"
#include "business/parties/contacto.h"
#include "business/parties/direccion_envio.h"
#include "business/places/municipio.h"
#include "business/parties/observacion_seguimiento.h"
#include "business/places/provincia_pais.h"
#include "business/parties/subcuenta.h"
#include "platform/rtl/datetime.h"

class TAutomovil;
class TBanco;
class TCarteraCobros;
class TCentrosAdministrativos;
class TCuentaBancaria;
class TFormaPago;
class TGrupoCliente;
class TPosibleCliente;
class TRuta;
class TTablaDescuentos;
class TTarjetaFidelizacion;
class TVendedor;

struct TDatosCliente {
  std::int32_t Cliente = 0;
  TDateTime FechaAlta = 0;  // Limpiar: the moment of the call
  std::string Nif;
  std::string Nombre;
  std::string Apellido2;
  std::string Apellido1;
  std::string Direccion;
  std::string Poblacion;
  std::string NombreProvincia;  // PROVINCIA as read; writes take the province's name
  std::string NombrePais;       // PAIS as read; writes take the country's name
  std::string Email;
  std::string Www;
  std::string NomComercial;
  std::string CPostal;
  double Dto = 0;
  double Saldo = 0;
  std::string Tarifa = "1";
  std::string TlfFijo;
  std::string TlfMovil;
  std::string Fax;
  std::string Observaciones;
  char Activo = 'S';
  char Cee = 'N';
  std::string TipoOper = "01";
  double ImpRiesgo = 0;
  std::string CtaContable;
  bool ConRecargo = false;
  bool ExentoIva = false;
  double Debe = 0;
  double Haber = 0;
  std::int16_t DiaPago1 = 0;
  std::int16_t DiaPago2 = 0;
  std::int16_t DiaPago3 = 0;
  double RecFinanciero = 0;
  std::string ObsEstado;
  std::uint16_t NCopiasDocs = 1;
  TDateTime FechaUltFactura = 0;
  double PorRetencion = 0;
  bool CliValidado = false;
  double Incremento = 0;
  std::string Ean13;
  std::string CtaConAnticipos;
  double Anticipos = 0;
  bool EFacturable = false;
  std::int32_t TipoEFactura = 0;
  TDateTime FechaNac = 0;
  bool AvisoCumple = false;
  bool AgruparScta = false;
  bool RomperAlb = false;
  std::string PathCarpetaDocumentacion;
  std::string TipoClienteHeineken;
  std::string TipoEstablecimientoHeineken;
  std::string CodigoHeineken;
  double DtoMat = 0;
  double DtoMo = 0;
  double DtoMaq = 0;
  double DtoItems = 0;
  std::string CodigoEstrellaGalicia;
  std::string TipoClienteEstrellaGalicia;
  std::string CategoriaEstrellaGalicia;
  std::string CodigoClas;
  TDateTime TimeUpdate = 0;  // Limpiar: the moment of the call
  bool Sincronizado = false;
  std::string IntstCondiciones;
  std::int32_t IntstNaturaleza = 0;
  std::int32_t IntstTransporte = 0;
  std::int32_t IntstPuerto = 0;
  std::int32_t IntstReg = 0;
  char IntstTipo = '\0';  // 'E' after every read; Limpiar keeps it
  char ControlRiesgo = 'N';
  char ControlRiesgoEn = 'F';
  std::int32_t TarifaRep = 1;  // stored as decimal text
  bool RomperPorOrden = false;
  std::string OrdenRuta;
  bool AgruparPorMatricula = false;
  double Longitud = 0;
  double Latitud = 0;
  bool EnvioDocsEmail = false;
  bool LopdFirmado = false;  // stored as 1 or NULL
  TDateTime LopdFecFirma = 0;
  std::string Sexo;
  bool EnvioFelicitaciones = true;
  bool EnvioPromociones = false;
  bool EnvioRecordCitas = true;
  TDateTime UltFelicitacion = 0;  // not copied
  std::string TipoDocumento;
  std::int32_t IdSinqro = 0;  // written by the insert, never read; not copied, Limpiar keeps it
  bool EsAgencia = false;     // not copied
  std::string Ropo;
  std::string RetoTipOper;
  TMunicipio Municipio;
};

class TCliente : public TObjetoDeclarado<TCliente, TDatosCliente>, public TProvinciaPais {
 public:
  static const TRegistro<TCliente>& Declaracion();

  // The widest range BuscarCodigoLibre is given by default.
  static constexpr std::int32_t kUltimoCodigo = 999999;

  // An empty record with the constructor's values: FECHAALTA and TIMEUPDATE 0 and
  // an empty TIPOOPER (Limpiar gives the moment of the call and "01").
  TCliente();
  ~TCliente() override;

  // The values of a new customer (the struct's defaults, FECHAALTA and TIMEUPDATE
  // now); every owned object cleared and every list emptied. INTST_TIPO, IDSINQRO,
  // the external identifier and the attached files stay.
  void Limpiar() override;
  // Takes over another customer: its record and owned objects, fresh copies of
  // its addresses, sub-accounts and vehicles, and its two loaded marks. Contacts,
  // notes, ledger, attached files, flags, the external identifier,
  // ULT_FELICITACION, IDSINQRO and ES_AGENCIA stay this record's. The banks of
  // the two accounts are not copied.
  TCliente& Copiar(const TCliente& origen);
  // A customer as `leido`'s Consultar left it (a page's copy, pagina_objetos.h):
  // Copiar, then what Copiar keeps and that load reads: the ULT_FELICITACION,
  // IDSINQRO and ES_AGENCIA, the external identifier, the banks of both
  // accounts and the payment method's (each as its read left it), the
  // contacts, the notes and the attached files (with their loaded mark).
  TCliente& CopiarLeido(const TCliente& leido);

  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  // "SELECT … FROM CLIENTE C LEFT OUTER JOIN …" up to the WHERE: the customer row
  // (C) with the rows its load joins, reading `grupo` of its group (GC).
  static std::string SqlFila(std::string_view grupo = "GC.*");
  // The customer row joined with its payment method, route, account, bank,
  // group, card type, province's community and accounting link; then the
  // centres, province and country, addresses, contacts, notes and attached files.
  // The sub-account and vehicle lists keep their items, marked not loaded.
  // Returns the rows found; with none the record is left as it was.
  int Consultar(TIBQuery& query) override;
  // Consultar but the notes and attached files, which stay unloaded as in a
  // copy (a document's customer being saved).
  int ConsultarParaDocumento(TIBQuery& query);
  // The row and the contacts alone (a repair order being saved: its lines'
  // taxes and its signing contact); the rest stays unloaded.
  int ConsultarFilaYContactos(TIBQuery& query);
  int Insertar(TIBSQL& sql) override;
  // Deletes the customer's notes, then its row; returns the rows deleted.
  int Eliminar(TIBSQL& sql) override;

  // The first number from `desde` up to `hasta` that no customer has; `hasta`
  // when the range is full (the insert then fails on the key). Nothing is
  // reserved: two callers may get the same number.
  std::int32_t BuscarCodigoLibre(TIBQuery& query, std::int32_t desde, std::int32_t hasta);

  // Satellite lists (conjunto_detalle.h) keyed by the customer's current number:
  // their loads replace the items with the customer's rows, their saves write
  // the list (contacts and sub-accounts in place, see above). The vehicles join their
  // sub-accounts: a load replaces the list (then marked loaded), a delete removes
  // the customer's rows, an insert writes the list, a clear frees the items.
  int CargarAutomoviles(TIBQuery& query);
  int EliminarAutomoviles(TIBSQL& sql);
  int InsertarAutomoviles(TIBSQL& sql);
  void LimpiarAutomoviles();

  // Balance: SALDO, and DEBE and HABER as given (the record's own stay), written
  // alone; ConsultarSaldo rereads SALDO, DEBE, HABER and IMPRIESGO (unchanged
  // without a row) and returns SALDO. Each returns the rows affected.
  int ActualizarSaldo(TIBSQL& sql);
  int ActualizarDebeHaber(TIBSQL& sql, double debe, double haber);
  // Adds `debe` and `haber` to the stored DEBE and HABER in one statement, SALDO
  // becoming the new DEBE - HABER, and takes the three stored values back (a
  // customer without a row keeps its own). Two callers charging one customer at
  // once both count (the second waits for, or fails on, the first's row lock).
  // Returns the rows updated.
  int SumarDebeHaber(TIBSQL& sql, double debe, double haber);
  double ConsultarSaldo(TIBQuery& query);

  // Takes a prospect's identity, contact data, notes and document type, seller,
  // province and country; FECHAALTA becomes today (no time of day). Nothing else
  // changes, the key included.
  TCliente& AsignarDePosibleCliente(const TPosibleCliente& posible);

  // The seller, the payment method, the route, the account, the group, the
  // discount table, the collection account and its bank and the ledger are made
  // when first asked for (cliente_miembro.h).
  TVendedor& GetVendedor() const;
  TFormaPago& GetFormaPago() const;
  TRuta& GetRuta() const;
  TCuentaBancaria& GetCuentaBancaria() const;
  TBanco& GetBanco() const { return *FBanco; }
  TCuentaBancaria& GetCuentaCobro() const;
  TBanco& GetBancoCobro() const;
  TGrupoCliente& GetGrupo() const;
  TTablaDescuentos& GetTablaDescuentos() const;
  TTarjetaFidelizacion& GetTarjeta() const { return *FTarjeta; }
  TCentrosAdministrativos& GetCentrosAdministrativos() const { return *FCentros; }
  TCarteraCobros& GetCartera() const;

  // The notes and the attached files of a customer a page read are read, for
  // all the page's customers still waiting for them, the first time one of
  // them (or a copy taken by CopiarLeido) asks for either.
  TConjuntoDetalle<TObservacionSeguimiento>& Observaciones() {
    LeerPendientes();
    return FObservaciones;
  }
  TConjuntoFicherosObjeto* GetFicheros() const {
    LeerPendientes();
    return TObjetoGestion::GetFicheros();
  }
  TConjuntoDetalle<TDireccionEnvio>& DireccionesEnvio() { return FDireccionesEnvio; }
  TConjuntoDetalle<TContactoCliente>& Contactos() { return FContactos; }
  TConjuntoDetalle<TSubcuenta>& Subcuentas() { return FSubcuentas; }
  TListaPropia<TAutomovil>& Automoviles() { return FAutomoviles; }
  const TConjuntoDetalle<TObservacionSeguimiento>& Observaciones() const {
    LeerPendientes();
    return FObservaciones;
  }
  const TConjuntoDetalle<TDireccionEnvio>& DireccionesEnvio() const { return FDireccionesEnvio; }
  const TConjuntoDetalle<TContactoCliente>& Contactos() const { return FContactos; }
  const TConjuntoDetalle<TSubcuenta>& Subcuentas() const { return FSubcuentas; }
  const TListaPropia<TAutomovil>& Automoviles() const { return FAutomoviles; }
  bool GetAutomovilesCargados() const { return FAutomovilesCargados; }

 protected:
  void TrasLimpiar() override;
  void CopiarObjetos(const TCliente& origen) override;
  void TrasLeer(TIBCustomStatement& dataset) override;
  // A page of customers (ConsultarPagina): the row of Consultar and what it
  // reads past it.
  TFilaPagina FilaPagina() const override;
  void TrasConsultarPagina(TIBQuery& query, std::span<TObjetoGestion* const> encontrados) override;
  void TrasInsertar(TIBSQL& sql) override;
  // What an update writes after the customer's row.
  void TrasModificar(TIBSQL& sql) override;

 private:
  enum class TLectura { Completa, ParaDocumento, FilaYContactos };
  int ConsultarCon(TIBQuery& query, TLectura lectura);

  // The notes and files of the page read this customer waits for (cliente_pagina.cpp).
  class TPendientesPagina;
  void LeerPendientes() const {
    if (FPendientes) LeerPendientesPagina();
  }
  void LeerPendientesPagina() const;
  // Waits no more: the notes and files stay as they are.
  void DejarPendientes();
  void EsperarPendientes(const std::shared_ptr<TPendientesPagina>& pendientes);
  std::shared_ptr<TPendientesPagina> FPendientes;

  TMiembroCliente<TVendedor> FVendedor;
  TMiembroCliente<TFormaPago> FFormaPago;
  TMiembroCliente<TRuta> FRuta;
  // The banks belong to the customer, not to the accounts.
  std::unique_ptr<TBanco> FBanco;
  TMiembroCliente<TCuentaBancaria> FCuentaBancaria;
  TMiembroCliente<TBanco> FBancoCobro;
  TMiembroCliente<TCuentaBancaria> FCuentaCobro;
  TMiembroCliente<TGrupoCliente> FGrupo;
  TMiembroCliente<TTablaDescuentos> FTablaDescuentos;
  std::unique_ptr<TTarjetaFidelizacion> FTarjeta;
  std::unique_ptr<TCentrosAdministrativos> FCentros;
  TMiembroCliente<TCarteraCobros, TLiberarCartera> FCartera;

  TConjuntoDetalle<TObservacionSeguimiento> FObservaciones;
  TConjuntoDetalle<TDireccionEnvio> FDireccionesEnvio;
  TConjuntoDetalle<TContactoCliente> FContactos;
  TConjuntoDetalle<TSubcuenta> FSubcuentas;
  TListaPropia<TAutomovil> FAutomoviles;
  bool FAutomovilesCargados = false;
};
