// TVendedor: a seller or employee (table VENDEDOR, text key VENDEDOR_), a user with
// commission, labour costs and tariffs, contact data, units of measure, department,
// commission table, province and country, and attached files (FICHERO_VENDEDOR).
//
// Saving writes PROVINCIA and PAIS from the names read from the row (or set in
// the record) unless the caller loaded or renamed the province or country object,
// whose name is then written. Dates are stored as timestamps; a leaving date of 0
// is NULL. Default values are saved and loaded by seller code.
#pragma once

#include <cstdint>
#include <string>

#include "business/catalogue/magnitud.h"
#include "business/core/objeto_declarado.h"
#include "business/places/pais.h"
#include "business/places/provincia.h"
#include "business/users/tabla_comision.h"
#include "business/users/departamento.h"
#include "business/users/usuario.h"
#include "business/users/vendedor_activo.h"
#include "platform/rtl/datetime.h"

struct TDatosVendedor {
  std::string Nombre;
  std::string NombreCompleto;
  double Comision = 0;
  bool AvisoAcciones = false;
  std::int32_t AvisoAntelacionMin = 0;
  std::string GoogleCalendarId;
  double CosteMO = 0;
  double CosteMO2 = 0;
  double TarifaMO1 = 0;
  double TarifaMO2 = 0;
  bool Repartidor = false;
  std::string Imagen;
  std::string Categoria;
  std::string Nif;
  std::string Direccion;
  std::string Poblacion;
  std::string NombreProvincia;  // PROVINCIA as read or set
  std::string CPostal;
  std::string NombrePais;  // PAIS as read or set
  std::string TlfFijo;
  std::string TlfMovil;
  std::string Email;
  std::string Puesto;
  std::string EmailCC;
  TDateTime FechaAlta = 0;  // Limpiar sets the moment of the call
  TDateTime FechaBaja = 0;  // 0: has not left
  std::string CtaContable;
};

class TVendedor : public TObjetoDeclarado<TVendedor, TDatosVendedor, TUsuario> {
 public:
  static const TRegistro<TVendedor>& Declaracion();

  TVendedor();
  ~TVendedor() override;

  void LeerDeDataSet(TIBCustomStatement& dataset) override { TObjetoGestion::LeerDeDataSet(dataset); }
  // Loads the seller with the code, its units of measure (errors there ignored), its
  // default values and its attachments. Returns the records found (0 or 1).
  int Consultar(TIBQuery& query) override { return TObjetoGestion::Consultar(query); }
  // Consultar but the attachments, which stay unloaded (a document's seller
  // being saved).
  int ConsultarParaDocumento(TIBQuery& query);
  // Insert and update also write the default values and the attachments. Modificar
  // raises "Debe seleccionar un perfil" without writing anything when the profile
  // code is empty. Eliminar deletes the VENDEDOR row only.
  int Insertar(TIBSQL& sql) override { return TObjetoGestion::Insertar(sql); }
  int Modificar(TIBSQL& sql) override;
  int Eliminar(TIBSQL& sql) override { return TObjetoGestion::Eliminar(sql); }
  std::string GetDescripcionAux() const override { return Datos().Imagen; }

  // UPDATE OR INSERT of the seller's VEND_DEFVAL row; returns the rows affected.
  int GuardarValoresDefecto(TIBSQL& sql);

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

  // The names written to PROVINCIA and PAIS (see the header note).
  std::string ProvinciaAGuardar() const;
  std::string PaisAGuardar() const;

 protected:
  void TrasLimpiar() override;
  void CopiarObjetos(const TVendedor& origen) override;
  void TrasLeer(TIBCustomStatement& dataset) override;
  void TrasConsultar(TIBQuery& query) override;
  void TrasConsultarPagina(TIBQuery& query, std::span<TObjetoGestion* const> encontrados) override;
  void TrasInsertar(TIBSQL& sql) override;
  void TrasModificar(TIBSQL& sql) override;

 private:
  // Remembers the names the province and country objects hold now.
  void FijarNombresObjetos();
  bool FSinFicheros = false;  // while ConsultarParaDocumento reads

  TProvincia FProvincia;
  TPais FPais;
  TTablaComision FTablaComision;
  TDepartamento FDepartamento;
  TMagnitud FMagnitud;
  TMagnitud FMagnitud2;
  // The objects' names after the last read or clear.
  std::string FProvinciaObjetoLeida;
  std::string FPaisObjetoLeido;
};
