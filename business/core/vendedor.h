// TVendedor: a seller or employee (table VENDEDOR, text key VENDEDOR_), a user with
// commission, labour costs and tariffs, contact data, units of measure, department,
// commission table, province and country, and attached files (FICHERO_VENDEDOR).
//
// Saving writes PROVINCIA and PAIS from the names read from the row (or set with
// SetNombreProvincia/SetNombrePais) unless the caller loaded or renamed the province
// or country object, whose name is then written. Dates are stored as timestamps; a
// leaving date of 0 is NULL. Default values are saved and loaded by seller code.
#pragma once

#include <cstdint>
#include <string>

#include "business/catalogue/magnitud.h"
#include "business/core/departamento.h"
#include "business/core/usuario.h"
#include "business/parties/pais.h"
#include "business/parties/provincia.h"
#include "business/pricing/tabla_comision.h"
#include "platform/rtl/datetime.h"

// The SQL condition of a seller that has not left: no leaving date (NULL or the
// "none" date 30/12/1899) or one after today. Columns of VENDEDOR unqualified, or
// prefixed with `alias` ("V"). Used by the login and by the seller list.
std::string SqlVendedorEnActivo(const std::string& alias = {});

class TVendedor : public TUsuario {
 public:
  TVendedor();
  ~TVendedor() override;

  void Limpiar() override;
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  // Loads the seller with the code, its units of measure (errors there ignored), its
  // default values and its attachments. Returns the records found (0 or 1).
  int Consultar(TIBQuery& query) override;
  // Insert and update also write the default values and the attachments. Modificar
  // raises "Debe seleccionar un perfil" without writing anything when the profile
  // code is empty.
  int Insertar(TIBSQL& sql) override;
  int Modificar(TIBSQL& sql) override;
  // Deletes the VENDEDOR row only (defaults and attachments stay).
  int Eliminar(TIBSQL& sql) override;
  TVariant GetCodigo() const override { return TVariant(FVendedor); }
  void SetCodigo(const TVariant& codigo) override { FVendedor = codigo.AsString(); }
  std::string GetDescripcion() const override { return FNombre; }
  std::string GetDescripcionAux() const override { return FImagen; }

  // UPDATE OR INSERT of the seller's VEND_DEFVAL row; returns the rows affected.
  int GuardarValoresDefecto(TIBSQL& sql);

  // Everything but the attachments.
  using TUsuario::Copiar;
  TVendedor& Copiar(const TVendedor& origen);

  const std::string& GetNombre() const { return FNombre; }
  void SetNombre(std::string value) { FNombre = std::move(value); }
  double GetComision() const { return FComision; }
  void SetComision(double value) { FComision = value; }
  const std::string& GetImagen() const { return FImagen; }
  void SetImagen(std::string value) { FImagen = std::move(value); }
  double GetCosteMO() const { return FCosteMO; }
  void SetCosteMO(double value) { FCosteMO = value; }
  double GetCosteMO2() const { return FCosteMO2; }
  void SetCosteMO2(double value) { FCosteMO2 = value; }
  double GetTarifaMO1() const { return FTarifaMO1; }
  void SetTarifaMO1(double value) { FTarifaMO1 = value; }
  double GetTarifaMO2() const { return FTarifaMO2; }
  void SetTarifaMO2(double value) { FTarifaMO2 = value; }
  const std::string& GetCategoria() const { return FCategoria; }
  void SetCategoria(std::string value) { FCategoria = std::move(value); }
  const std::string& GetNif() const { return FNif; }
  void SetNif(std::string value) { FNif = std::move(value); }
  const std::string& GetNombreCompleto() const { return FNombreCompleto; }
  void SetNombreCompleto(std::string value) { FNombreCompleto = std::move(value); }
  const std::string& GetDireccion() const { return FDireccion; }
  void SetDireccion(std::string value) { FDireccion = std::move(value); }
  const std::string& GetPoblacion() const { return FPoblacion; }
  void SetPoblacion(std::string value) { FPoblacion = std::move(value); }
  const std::string& GetNombreProvincia() const { return FNombreProvincia; }
  void SetNombreProvincia(std::string value) { FNombreProvincia = std::move(value); }
  const std::string& GetCPostal() const { return FCPostal; }
  void SetCPostal(std::string value) { FCPostal = std::move(value); }
  const std::string& GetNombrePais() const { return FNombrePais; }
  void SetNombrePais(std::string value) { FNombrePais = std::move(value); }
  const std::string& GetTlfFijo() const { return FTlfFijo; }
  void SetTlfFijo(std::string value) { FTlfFijo = std::move(value); }
  const std::string& GetTlfMovil() const { return FTlfMovil; }
  void SetTlfMovil(std::string value) { FTlfMovil = std::move(value); }
  const std::string& GetEmail() const { return FEmail; }
  void SetEmail(std::string value) { FEmail = std::move(value); }
  const std::string& GetPuesto() const { return FPuesto; }
  void SetPuesto(std::string value) { FPuesto = std::move(value); }
  const std::string& GetGoogleCalendarId() const { return FGoogleCalendarId; }
  void SetGoogleCalendarId(std::string value) { FGoogleCalendarId = std::move(value); }
  bool GetAvisoAcciones() const { return FAvisoAcciones; }
  void SetAvisoAcciones(bool value) { FAvisoAcciones = value; }
  std::int32_t GetAvisoAntelacionMin() const { return FAvisoAntelacionMin; }
  void SetAvisoAntelacionMin(std::int32_t value) { FAvisoAntelacionMin = value; }
  const std::string& GetEmailCC() const { return FEmailCC; }
  void SetEmailCC(std::string value) { FEmailCC = std::move(value); }
  TDateTime GetFechaAlta() const { return FFechaAlta; }
  void SetFechaAlta(TDateTime value) { FFechaAlta = value; }
  // 0 means the seller has not left.
  TDateTime GetFechaBaja() const { return FFechaBaja; }
  void SetFechaBaja(TDateTime value) { FFechaBaja = value; }
  const std::string& GetCtaContable() const { return FCtaContable; }
  void SetCtaContable(std::string value) { FCtaContable = std::move(value); }
  bool GetRepartidor() const { return FRepartidor; }
  void SetRepartidor(bool value) { FRepartidor = value; }

  TProvincia& GetProvincia() { return FProvincia; }
  const TProvincia& GetProvincia() const { return FProvincia; }
  TPais& GetPais() { return FPais; }
  const TPais& GetPais() const { return FPais; }
  TTablaComision& GetTablaComision() { return FTablaComision; }
  const TTablaComision& GetTablaComision() const { return FTablaComision; }
  TDepartamento& GetDepartamento() { return FDepartamento; }
  const TDepartamento& GetDepartamento() const { return FDepartamento; }
  TMagnitud& GetMagnitud() { return FMagnitud; }
  const TMagnitud& GetMagnitud() const { return FMagnitud; }
  TMagnitud& GetMagnitud2() { return FMagnitud2; }
  const TMagnitud& GetMagnitud2() const { return FMagnitud2; }

 private:
  friend struct TVendedorColumnas;

  // The names written to PROVINCIA and PAIS (see the header note).
  std::string ProvinciaAGuardar() const;
  std::string PaisAGuardar() const;
  // Remembers the names the province and country objects hold now.
  void FijarNombresObjetos();

  std::string FNombre;
  double FComision = 0;
  std::string FImagen;
  double FCosteMO = 0;
  std::string FCategoria;
  std::string FNif;
  std::string FNombreCompleto;
  std::string FDireccion;
  std::string FPoblacion;
  std::string FNombreProvincia;
  std::string FCPostal;
  std::string FNombrePais;
  std::string FTlfFijo;
  std::string FTlfMovil;
  std::string FEmail;
  std::string FPuesto;
  double FCosteMO2 = 0;
  double FTarifaMO1 = 0;
  double FTarifaMO2 = 0;
  TProvincia FProvincia;
  TPais FPais;
  std::string FGoogleCalendarId;
  bool FAvisoAcciones = false;
  std::int32_t FAvisoAntelacionMin = 0;
  std::string FEmailCC;
  TDateTime FFechaAlta = 0;
  TDateTime FFechaBaja = 0;
  std::string FCtaContable;
  bool FRepartidor = false;
  TTablaComision FTablaComision;
  TDepartamento FDepartamento;
  TMagnitud FMagnitud;
  TMagnitud FMagnitud2;
  // The objects' names after the last read or clear.
  std::string FProvinciaObjetoLeida;
  std::string FPaisObjetoLeido;
};
