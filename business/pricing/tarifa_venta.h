// Sales tariffs (tables TARIFAVENTA and TARIFASVENTA).
//
// TTarifaVenta: a numbered price list (integer key TARIFA_) with its lines, which
// it owns. It loads header and lines in one query and saves by rewriting every
// line: the lines are numbered 0, 1, 2... in list order, the stored lines of the
// number deleted and each line inserted. Deleting a tariff deletes its header
// only. Database errors raise.
//
// TLineaTarifaVenta: one line of a tariff (fila_tarifa_venta.h), written under the
// number of the tariff that holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"
#include "business/pricing/fila_tarifa_venta.h"

class TTarifaVenta;

class TLineaTarifaVenta : public TFilaTarifaVenta {
 public:
  TTarifaVenta* GetTarifa() const { return FTarifa; }

  // Inserts the line under its tariff's number.
  int Insertar(TIBSQL& sql) override;

 protected:
  // The VAT type and the stored breakdown, after loading the article's set.
  void TrasLeer(TIBCustomStatement& dataset) override;

 private:
  friend class TTarifaVenta;
  TTarifaVenta* FTarifa = nullptr;
};

struct TDatosTarifaVenta {
  std::int32_t Tarifa = 0;
  std::string DescTarifa;
};

class TTarifaVenta : public TObjetoDeclarado<TTarifaVenta, TDatosTarifaVenta> {
 public:
  static const TRegistro<TTarifaVenta>& Declaracion();

  // The header and its lines in NUMLIN_ order (each line with its VAT type);
  // returns the rows read: 1 for a tariff without lines, 0 when the tariff does
  // not exist (the object then stays as it was).
  int Consultar(TIBQuery& query) override;

  // The header from the current row of a query, then the lines from its first row
  // up to the first row without line. (Through the base class only the header is
  // read.)
  void LeerDeDataSet(TIBQuery& query);
  using TObjetoDeclarado::LeerDeDataSet;

  // Deletes the stored lines of the number (flags all clear); returns the rows.
  int EliminarLineas(TIBSQL& sql);
  // Numbers the lines, deletes the stored ones and inserts each; returns how many.
  int InsertarLineas(TIBSQL& sql);
  void NumerarLineas();

  TListaPropia<TLineaTarifaVenta>& Lineas() { return FLineas; }
  const TListaPropia<TLineaTarifaVenta>& Lineas() const { return FLineas; }
  TLineaTarifaVenta& GetLinea(int index) const { return FLineas.GetItem(index); }
  // Appends a new line of this tariff.
  TLineaTarifaVenta& NuevaLinea();
  int LimpiarLineas() { return FLineas.Limpiar(); }

 protected:
  void TrasLimpiar() override { LimpiarLineas(); }
  void CopiarObjetos(const TTarifaVenta& origen) override;
  void TrasInsertar(TIBSQL& sql) override { InsertarLineas(sql); }
  void TrasModificar(TIBSQL& sql) override;

 private:
  TListaPropia<TLineaTarifaVenta> FLineas;
};
