// TDetalleTjtaFidelizacion: one rule of a loyalty-card type (a
// FIDE_DETALLE_TIPO_TARJETA row): so many points for every whole amount spent on
// one article, one subfamily or one brand, optionally within a window of days
// (0 = no end). It owns the article, subfamily and brand it names (code and name
// only, each present only when set) and points to the type it belongs to, which
// it does not own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/db/ibx.h"
#include "platform/rtl/datetime.h"

class TArticulo;
class TMarca;
class TSubFamilia;
class TTipoTarjetaFidelizacion;

struct TDatosDetalleTjtaFidelizacion {
  std::int32_t PtosAcum = 0;  // FIDE_TT_PTOS_ACUM: points per ImpAcum
  double ImpAcum = 0;         // FIDE_TT_IMP_ACUM
  TDateTime Inicio = 0;       // FIDE_TT_INICIO
  TDateTime Fin = 0;          // FIDE_TT_FIN
};

class TDetalleTjtaFidelizacion {
 public:
  TDetalleTjtaFidelizacion();
  ~TDetalleTjtaFidelizacion();
  TDetalleTjtaFidelizacion(const TDetalleTjtaFidelizacion&) = delete;
  TDetalleTjtaFidelizacion& operator=(const TDetalleTjtaFidelizacion&) = delete;

  TDatosDetalleTjtaFidelizacion& Datos() { return FDatos; }
  const TDatosDetalleTjtaFidelizacion& Datos() const { return FDatos; }

  TTipoTarjetaFidelizacion* GetTipoTarjeta() const { return FTipoTarjeta; }
  void SetTipoTarjeta(TTipoTarjetaFidelizacion* tipo) { FTipoTarjeta = tipo; }
  // Null when the rule does not name one.
  TArticulo* GetArticulo() const { return FArticulo.get(); }
  TSubFamilia* GetSubFamilia() const { return FSubFamilia.get(); }
  TMarca* GetMarca() const { return FMarca.get(); }
  // Replace the article, subfamily or brand with a new one of that code and name.
  TArticulo& SetArticulo(const std::string& codigo, const std::string& nombre = {});
  TSubFamilia& SetSubFamilia(const std::string& codigo, const std::string& nombre = {});
  TMarca& SetMarca(const std::string& codigo, const std::string& nombre = {});

  // From the current row: each code that is not NULL makes a new article,
  // subfamily or brand with the name of NOMBRE_ART, NOMBRE_SUBF or NOMBRE_MARCA;
  // then points, amount and window (NULL reads 0). False when a column is missing
  // or does not convert; what was read before stays.
  bool LeerDeDataSet(TIBCustomStatement& dataset);
  // Inserts the rule under its type's key, each code NULL without its object and
  // each end of the window as a date, NULL when its day is 0. A rule without type
  // writes nothing and returns 0. Database errors raise.
  int Insertar(TIBSQL& sql) const;
  // Copies of the other rule's article, subfamily and brand (none where it has
  // none), its points, amount and window; the type stays.
  void Copiar(const TDetalleTjtaFidelizacion& origen);

 private:
  TDatosDetalleTjtaFidelizacion FDatos;
  TTipoTarjetaFidelizacion* FTipoTarjeta = nullptr;
  std::unique_ptr<TArticulo> FArticulo;
  std::unique_ptr<TSubFamilia> FSubFamilia;
  std::unique_ptr<TMarca> FMarca;
};
