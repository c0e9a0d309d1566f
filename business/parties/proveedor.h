// TProveedor: a supplier (table PROVEEDOR, text key PROVEEDOR_ of up to 8
// characters) with its contacts (CONTACTOPROV) and attached files
// (FICHERO_PROVEEDOR). It owns its payment method, its bank account and its
// payment account (each with its bank, which the supplier owns), its payables
// ledger, its seller and its municipality, and embeds a province and a country.
// Every purchase document and every article's usual supplier is one.
//
// Reading: the columns of its row, the optional ones only when the row has them
// (an ERP's table may lack them); a missing required column or a value that does not convert
// stops nothing else but marks the supplier as read only in part (it is then
// never written back); the flags say loaded either way. PROVINCIA and PAIS are
// read into the supplier's texts and written from the names the embedded
// province and country hold. INTST_TIPO is 'I' after every read.
//
// Writing: the insert stores today's date (the supplier then holds the moment of
// the call), the three payment days sorted ascending (kept so in the supplier)
// and INTST_TIPO 'I', then the attached files; it writes no contact. The update
// writes the date and days as held and leaves INTST_TIPO alone, then the contacts
// (renumbered 1..n), the account's IBAN and the bank's BIC when marked modified,
// and the attached files when the loaded set changed; an update that finds no
// supplier row writes nothing else and returns 0. An active supplier is stored
// with an empty OBS_ESTADO. Codes of 0 and empty codes are stored as NULL; the
// account's ENTIDAD and SUCURSAL both NULL when both are 0. No operation commits;
// database errors reach the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "business/core/objeto_declarado.h"
#include "business/core/conjunto_detalle.h"
#include "business/parties/cartera_tercero.h"
#include "business/parties/contacto.h"
#include "business/places/municipio.h"
#include "business/places/provincia_pais.h"
#include "platform/rtl/datetime.h"

class TBanco;
class TCarteraPagos;
class TCuentaBancaria;
class TFormaPago;
class TPosibleProveedor;
class TVendedor;

struct TDatosProveedor {
  std::string Proveedor;
  std::string Nombre;
  std::string Nif;
  std::string Direccion;
  std::string Poblacion;
  std::string NombreProvincia;  // PROVINCIA as read
  std::string CPostal;
  std::string NombrePais;  // PAIS as read
  std::string TlfFijo;
  std::string TlfMovil;
  std::string Fax;
  std::string Email;
  char Cee = 'N';
  std::string Observaciones;
  std::int32_t TipoIva = 1;
  double Dto = 0;
  std::string CtaCon;
  std::string TipoOper = "01";
  char Activo = 'S';
  TDateTime FechaAlta = 0;  // Limpiar: the moment of the call
  std::string Www;
  double Debe = 0;
  double Haber = 0;
  double Saldo = 0;
  std::int16_t DiaPago1 = 0;
  std::int16_t DiaPago2 = 0;
  std::int16_t DiaPago3 = 0;
  double RecFinanciero = 0;
  std::string ObsEstado;  // why it is inactive
  double PorRetencion = 0;
  std::int32_t TipoRetencion = 0;
  double LimiteCompra = 0;
  double PorImpEspecial = 0;
  std::string CtaConAnticipos;
  double Anticipos = 0;
  bool PrvValidado = false;
  std::string PathCarpetaDocumentacion;
  std::string IntstCondiciones;
  std::int32_t IntstNaturaleza = 0;
  std::int32_t IntstTransporte = 0;
  std::int32_t IntstPuerto = 0;
  std::int32_t IntstReg = 0;
  char IntstTipo = '\0';  // 'I' after every read; Limpiar keeps it
  char ControlRiesgo = 'N';
  char ControlRiesgoEn = 'F';
  char CriterioCaja = 'N';
  std::string Ropo;
  std::string RetoTipOper;
  TMunicipio Municipio;
};

class TProveedor : public TObjetoDeclarado<TProveedor, TDatosProveedor>, public TProvinciaPais {
 public:
  static const TRegistro<TProveedor>& Declaracion();

  // An empty supplier with the constructor's values: TIPOIVA 0, an empty
  // TIPOOPER, no ACTIVO and CEE letters, FECHAALTA 0 (Limpiar gives 1, "01", 'S',
  // 'N' and the moment of the call).
  TProveedor();
  ~TProveedor() override;

  // The values of a new supplier, owned objects cleared, contacts freed;
  // INTST_TIPO, the external identifier and the attached files stay.
  void Limpiar() override;
  // Takes over every field (INTST_TIPO included), the seller, the payment method,
  // both accounts (not their banks), province, country and municipality; not the
  // contacts, ledger, attached files, identifier or flags.
  TProveedor& Copiar(const TProveedor& origen);
  // A supplier as `leido`'s Consultar left it (a page's copy, pagina_objetos.h):
  // Copiar, then, where `leido` was found, what Copiar keeps and that load
  // reads: the external identifier, the reading error, the banks of both
  // accounts and the payment method's, the contacts, the attached files and
  // the flags.
  TProveedor& CopiarLeido(const TProveedor& leido);

  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  // "SELECT … FROM PROVEEDOR P LEFT OUTER JOIN …" up to the WHERE: the supplier
  // row (P) with the rows its load joins.
  static std::string SqlFila();
  // The row joined with its payment method, account, bank and accounting link;
  // then the province and country names, the contacts (an error there is
  // ignored) and the attached files. Returns the rows found; with none the
  // supplier is left as it was.
  int Consultar(TIBQuery& query) override;
  int Insertar(TIBSQL& sql) override;
  int Modificar(TIBSQL& sql) override;

  // Takes a prospective supplier's code, name, NIF, address, texts of province
  // and country, phones, seller, e-mail, notes, province and country; FECHAALTA
  // becomes today (no time of day). Nothing else changes.
  TProveedor& AsignarDePosibleProveedor(const TPosibleProveedor& posible);

  // Balance: SALDO, and DEBE and HABER as given (the record's own stay), written
  // alone; each returns the rows updated.
  int ActualizarSaldo(TIBSQL& sql);
  int ActualizarDebeHaber(TIBSQL& sql, double debe, double haber);
  // Adds `debe` and `haber` to the stored DEBE and HABER in one statement, SALDO
  // becoming the new HABER - DEBE (what is owed to the supplier), and takes the
  // three stored values back (TCliente::SumarDebeHaber's rules otherwise).
  int SumarDebeHaber(TIBSQL& sql, double debe, double haber);

  // Contacts in NUMEROCONT_ order; saved renumbered 1..n.
  int CargarContactos(TIBQuery& query);
  int EliminarContactos(TIBSQL& sql);
  int GuardarContactos(TIBSQL& sql);
  int LimpiarContactos() { return FContactos.Limpiar(); }
  TConjuntoDetalle<TContactoProveedor>& Contactos() { return FContactos; }
  const TConjuntoDetalle<TContactoProveedor>& Contactos() const { return FContactos; }

  TVendedor& GetVendedor() const { return *FVendedor; }
  TFormaPago& GetFormaPago() const { return *FFormaPago; }
  TCuentaBancaria& GetCuentaBancaria() const { return *FCuentaBancaria; }
  TBanco& GetBanco() const { return *FBanco; }
  TCuentaBancaria& GetCuentaPago() const { return *FCuentaPago; }
  TBanco& GetBancoPago() const { return *FBancoPago; }
  TCarteraPagos& GetCartera() const { return *FCartera; }

 protected:
  void TrasLimpiar() override;
  void CopiarObjetos(const TProveedor& origen) override;
  void TrasLeer(TIBCustomStatement& dataset) override;
  // A page of suppliers (ConsultarPagina, proveedor_pagina.cpp): the row of
  // Consultar and what it reads past it, one statement per kind and slice.
  TFilaPagina FilaPagina() const override;
  void TrasConsultarPagina(TIBQuery& query, std::span<TObjetoGestion* const> encontrados) override;
  void TrasInsertar(TIBSQL& sql) override;

 private:
  void FijarPropietario() { FContactos.SetPropietario(Datos().Proveedor); }

  std::unique_ptr<TFormaPago> FFormaPago;
  // The banks belong to the supplier, not to the accounts.
  std::unique_ptr<TBanco> FBanco;
  std::unique_ptr<TCuentaBancaria> FCuentaBancaria;
  std::unique_ptr<TBanco> FBancoPago;
  std::unique_ptr<TCuentaBancaria> FCuentaPago;
  std::unique_ptr<TCarteraPagos, TLiberarCartera> FCartera;
  std::unique_ptr<TVendedor> FVendedor;
  TConjuntoDetalle<TContactoProveedor> FContactos;
};
