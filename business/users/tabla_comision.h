// TTablaComision: a seller commission table (table COMISIONVENDEDOR): lines giving
// a commission per article, subfamily or family, all stored under the table's
// number and numbered 0, 1, 2... in list order. A table without lines is stored as
// one placeholder row with NUM_LIN -1. A seller holds one (0 = none).
//
// Saving an existing table deletes all its rows and writes them again; the delete
// raises on error, so no line is written over rows that are still there. Loading
// reads the lines in NUM_LIN order (skipping the placeholder) and renumbers them.
// Database errors raise.
#pragma once

#include <cstdint>
#include <string>

#include "business/catalogue/articulo.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/subfamilia.h"
#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"

class TTablaComision;

// One line: the commission of an article, a subfamily or a family (code and
// name each; the codes left empty are stored NULL).
struct TDatosLineaTablaComision {
  std::int32_t NumLin = -1;
  double Comision = 0;
};

class TLineaTablaComision {
 public:
  TDatosLineaTablaComision& Datos() { return FDatos; }
  const TDatosLineaTablaComision& Datos() const { return FDatos; }
  TArticulo& GetArticulo() { return FArticulo; }
  const TArticulo& GetArticulo() const { return FArticulo; }
  TSubFamilia& GetSubFamilia() { return FSubFamilia; }
  const TSubFamilia& GetSubFamilia() const { return FSubFamilia; }
  TFamilia& GetFamilia() { return FFamilia; }
  const TFamilia& GetFamilia() const { return FFamilia; }
  TTablaComision* GetTabla() const { return FTabla; }

  // Codes, names and commission from the columns the row has (ARTICULO_, NOMART,
  // SUBFAMILIA_, NOMSUBF, FAMILIA_, NOMFAM, COMISION); NUM_LIN is not read.
  void LeerDeDataSet(TIBCustomStatement& dataset);
  // Inserts the line under its table's number; returns the rows inserted.
  int Insertar(TIBSQL& sql) const;
  // Copies article, subfamily, family and commission; the number and the table
  // stay.
  void Copiar(const TLineaTablaComision& origen);

 private:
  friend class TTablaComision;

  TDatosLineaTablaComision FDatos;
  TArticulo FArticulo;
  TSubFamilia FSubFamilia;
  TFamilia FFamilia;
  TTablaComision* FTabla = nullptr;
};

struct TDatosTablaComision {
  std::int16_t TablaComision = 0;
};

class TTablaComision : public TObjetoDeclarado<TTablaComision, TDatosTablaComision> {
 public:
  // The largest table number.
  static constexpr std::int32_t kUltimaTabla = 32767;

  static const TRegistro<TTablaComision>& Declaracion();

  // The first number from 1 that no row uses; raises when none is left.
  TVariant NuevoCodigo(TIBQuery& query) override;
  // The number from the current row, and from a query the lines of the rows from
  // the current one to the end (placeholder rows skipped), numbered 0, 1, 2...
  void LeerDeDataSet(TIBCustomStatement& dataset) override;
  void LeerDeDataSet(TIBQuery& query);
  // The table with its lines (articles, subfamilies and families joined for their
  // names); returns the rows found, placeholder included.
  int Consultar(TIBQuery& query) override;
  // The lines, or the placeholder of a table without lines; returns the lines
  // written (1 for the placeholder). The flags stay.
  int Insertar(TIBSQL& sql) override;
  // Deletes every row of the number, then Insertar; returns what Insertar does.
  int Modificar(TIBSQL& sql) override;

  TListaPropia<TLineaTablaComision>& Lineas() { return FLineas; }
  const TListaPropia<TLineaTablaComision>& Lineas() const { return FLineas; }
  TLineaTablaComision& GetLinea(int index) const { return FLineas.GetItem(index); }
  // Appends the line (the table takes it), makes this table its owner and numbers
  // it by its position.
  TLineaTablaComision& AgregarLinea(std::unique_ptr<TLineaTablaComision> linea);
  int LimpiarLineas() { return FLineas.Limpiar(); }

 protected:
  void TrasLimpiar() override { LimpiarLineas(); }
  void CopiarObjetos(const TTablaComision& origen) override;

 private:
  TListaPropia<TLineaTablaComision> FLineas;
};
