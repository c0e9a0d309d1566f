// TPropiedad: a property along which an article varies (table PROPIEDAD, text key
// PROPIEDAD_ of 8) with its values (VALOR_PROP, keyed by property and value code).
// Its values come from its fixed list, are typed on each line (variable values),
// are the ones an article's breakdowns use (dynamic values), or are generated from
// a mask and a counter. The five flags are stored 1/0 (only 1 reads true).
//
// The property owns its values, each pointing back to it. Insertar also inserts
// the values; Modificar replaces the stored values by those in memory; Eliminar
// deletes the PROPIEDAD row only. Database errors reach the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/datetime.h"

class TDesglose;
class TPropiedad;

// Another transaction holds the property's counter.
class EContadorOcupado : public std::runtime_error {
 public:
  explicit EContadorOcupado(const std::string& propiedad)
      : std::runtime_error("El contador de la propiedad " + propiedad +
                           " está siendo usado por otra operación. Vuelva a intentarlo.") {}
};

struct TDatosValorPropiedad {
  std::string Valor;  // the code a breakdown stores in DESG_PROP_VAL.VALOR_
  std::string Descripcion;
  std::int16_t Orden = 1;
  bool Combinable = false;  // VALCOMBINABLE, 1/0
};

// TValorPropiedad: one value of a property. It points to its property (which gives
// the PROPIEDAD_ it is stored under) and, in a breakdown, to that breakdown. It owns
// neither, except the small property object a breakdown's value carries
// (CrearPropiedad), which it frees with itself.
class TValorPropiedad {
 public:
  TValorPropiedad();
  ~TValorPropiedad();
  TValorPropiedad(const TValorPropiedad&) = delete;
  TValorPropiedad& operator=(const TValorPropiedad&) = delete;

  TDatosValorPropiedad& Datos() { return FDatos; }
  const TDatosValorPropiedad& Datos() const { return FDatos; }

  TPropiedad* GetPropiedad() const { return FPropiedad; }
  void SetPropiedad(TPropiedad* propiedad) { FPropiedad = propiedad; }
  // A new property object owned by the value, which points to it (replacing any
  // the value owned before).
  TPropiedad& CrearPropiedad();
  TDesglose* GetDesglose() const { return FDesglose; }
  void SetDesglose(TDesglose* desglose) { FDesglose = desglose; }

  // Code, description, order and combinable flag; the pointers stay.
  void Copiar(const TValorPropiedad& origen) { FDatos = origen.FDatos; }
  // True when the value codes, each trimmed, differ (letter case counts).
  bool Distinto(const TValorPropiedad& otro) const;
  // Each column only when the dataset has it: VALOR, then VALOR_ (which wins),
  // DESCRIPCION, ORDEN, VALCOMBINABLE.
  void LeerDeDataSet(TIBCustomStatement& dataset);
  // Inserts the VALOR_PROP row; 0 and nothing written without a property.
  int Insertar(TIBSQL& sql) const;
  // True when the property has a stored value with this code (the property must be
  // set).
  bool Existe(TIBQuery& query) const;

 private:
  TDatosValorPropiedad FDatos;
  std::unique_ptr<TPropiedad> FPropiedadPropia;
  TPropiedad* FPropiedad = nullptr;
  TDesglose* FDesglose = nullptr;
};

struct TDatosPropiedad {
  std::string Propiedad;
  std::string Nombre;
  std::string Descripcion;
  std::string Imagen;
  bool ValoresVariables = false;
  bool ValoresNumericos = false;
  bool ValoresFecha = false;
  bool ValoresFechaCad = false;
  std::int32_t Contador = 1;  // CONTADOR_GA
  std::string Mascara;        // MASCARA_GA
  std::int16_t NumDigitContador = 4;
  bool ValoresDinamicos = false;
};

class TPropiedad : public TObjetoDeclarado<TPropiedad, TDatosPropiedad> {
 public:
  static const TRegistro<TPropiedad>& Declaracion();

  TPropiedad();
  ~TPropiedad() override;

  // Reads the property's row by code; on a row fills the property from it (its
  // values are not loaded) and answers true.
  bool Existe(TIBQuery& query) override;
  // ConsultarPropiedad with no article: all the property's values.
  int Consultar(TIBQuery& query) override;

  // Loads the property by code and then its values (CargarValores with
  // `articulo`); returns the rows found (0 leaves the property as it was).
  int ConsultarPropiedad(TIBQuery& query, const std::string& articulo);
  // Replaces the values, in ORDEN order: with dynamic values and an article, the
  // values that article's breakdowns use, each once; otherwise every value of the
  // property. Returns the values read.
  int CargarValores(TIBQuery& query, const std::string& articulo);
  // Inserts every value in order; returns their number.
  int InsertarValores(TIBSQL& sql) const;
  // Deletes the property's stored values; returns the rows deleted.
  int EliminarValores(TIBSQL& sql) const;
  int LimpiarValores();
  // Adds 1 to the stored counter (not to the object's).
  int IncrementarContador(TIBSQL& sql) const;
  // The mask with <ANO>, <MES>, <DIA> (yyyy, mm, dd of `ahora`), <HORA>, <MIN> (hh,
  // nn) and <CONTADOR> (the counter zero-padded to NumDigitContador; a longer
  // counter in full) replaced wherever they occur, in capitals only.
  std::string GenerarValorContador(TDateTime ahora) const;
  std::string GenerarValorContador() const { return GenerarValorContador(RelojActual().Now()); }
  // Takes the next value of the stored counter: one UPDATE ... RETURNING adds 1 to
  // CONTADOR_GA in the caller's transaction, and the mask is filled (as
  // GenerarValorContador) with the stored counter it replaced, so no two callers
  // get the same value. The object's counter becomes that value. "" when the
  // property is not stored. Raises EContadorOcupado on a lock conflict (nothing
  // written), EIBError on other database errors; committing is the caller's.
  std::string ReservarValorContador(TIBSQL& sql, TDateTime ahora);

  // True when the codes, each trimmed, differ (letter case counts).
  bool Distinta(const TPropiedad& otra) const;

  int GetCountValores() const { return FValores.GetCount(); }
  TValorPropiedad& GetValor(int index) const { return FValores.GetItem(index); }
  // The property takes the value and points it to itself.
  TValorPropiedad& AgregarValor(std::unique_ptr<TValorPropiedad> valor);

  std::string GetDescripcionAux() const override { return Datos().Imagen; }

 protected:
  void TrasLimpiar() override { FValores.Limpiar(); }
  void CopiarObjetos(const TPropiedad& origen) override;
  void TrasInsertar(TIBSQL& sql) override { InsertarValores(sql); }
  void TrasModificar(TIBSQL& sql) override;

 private:
  TListaPropia<TValorPropiedad> FValores;
};
