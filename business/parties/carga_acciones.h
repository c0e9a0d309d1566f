// The CRM actions of a list page with what their answer reads, in a few
// statements for the whole page instead of one action loaded per row:
//   - the action rows: the list's own statement selects them whole;
//   - their channels, states and employees, and the suppliers the answer names:
//     one statement each (per 256 codes), each record read once;
//   - their linked documents: one statement per 256 actions.
// Each action comes out as its own load leaves what the answer reads of it: its
// row; the stored code and description of its channel and state; its employees'
// stored codes; for an action of neither customer nor prospect, its supplier's
// stored code and name. Its customer, sub-account, prospect and parent keep the
// numbers of its row, all the answer carries of them and what their loads leave;
// their rows, contacts and attached files are not read. The single read of an
// action (TAccion::Consultar) stays the load of reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TAccion;
class TIBSQL;

// A document linked to an action (CERM_ACC_SAL_ALM).
struct TDocumentoAccion {
  std::int32_t Accion = 0;
  std::int32_t Tipo = 0;
  std::int32_t Serie = 0;
  std::int32_t Numero = 0;
};

// The documents linked to a set of actions, read by the actions' numbers in one
// statement per 256 of them (TPaginaClaves), held in one list by action number,
// each action's in stored order.
class TDocumentosAcciones {
 public:
  // Reads on `sql` the documents of the actions numbered `acciones` (a number
  // given twice is read once).
  void Cargar(TIBSQL& sql, const std::vector<std::int32_t>& acciones);
  // Those of `accion`; none when it has none.
  std::span<const TDocumentoAccion> De(std::int32_t accion) const;

 private:
  std::vector<TDocumentoAccion> FDocumentos;
};

// The documents linked to the action numbered `accion`, in stored order.
std::vector<TDocumentoAccion> LeerDocumentosAccion(TIBSQL& sql, std::int32_t accion);

class TPaginaAcciones {
 public:
  TPaginaAcciones();
  ~TPaginaAcciones();

  // Appends an action for every row of `filas` (open, over whole CERM_ACCION
  // rows), in their order, and closes it.
  void LeerFilas(TIBSQL& filas);
  // Reads, on `sql`, what the answer reads of the records the actions name, and
  // their linked documents.
  void CargarRelacionados(TIBSQL& sql);

  std::size_t Tamano() const { return FAcciones.size(); }
  const TAccion& Accion(std::size_t i) const { return *FAcciones[i]; }
  // The documents linked to Accion(i), in stored order.
  std::span<const TDocumentoAccion> Documentos(std::size_t i) const;

 private:
  std::vector<std::unique_ptr<TAccion>> FAcciones;
  TDocumentosAcciones FDocumentos;
};
