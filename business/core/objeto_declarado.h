// TObjetoDeclarado<T, D, Base>: a business class T whose record is the value type
// D, declared once by T's static Declaracion() (declaracion.h). The record's
// defaults are D's member initialisers: Limpiar assigns D{} (then the base's
// Limpiar and TrasLimpiar for what D cannot hold), Copiar assigns the other
// object's record (then the base's Copiar and CopiarObjetos). Everything else
// comes from TObjetoGestion's generic operations over the declaration.
//
//   struct TDatosDepartamento { std::string Departamento, Descripcion, Observaciones; };
//   class TDepartamento : public TObjetoDeclarado<TDepartamento, TDatosDepartamento> {
//    public:
//     static const TRegistro<TDepartamento>& Declaracion();
//   };
#pragma once

#include <type_traits>

#include "business/core/bloqueo.h"
#include "business/core/objeto_gestion.h"

template <class T, class D, class Base = TObjetoGestion>
class TObjetoDeclarado : public Base {
 public:
  using TDatos = D;

  D& Datos() { return FDatos; }
  const D& Datos() const { return FDatos; }

  void Limpiar() override {
    FDatos = D{};
    if constexpr (!std::is_same_v<Base, TObjetoGestion>) Base::Limpiar();
    TrasLimpiar();
    this->MarcarLimpio();
  }

  // Locks the stored row inside the caller's transaction, then loads it
  // (Consultar); returns the rows found: 0 locks and loads nothing. Raises as
  // `conflicto` says when another transaction holds the row (bloqueo.h).
  int Bloquear(TIBQuery& query, TConflictoFila conflicto = TConflictoFila::Ocupado) {
    if (BloquearFila(T::Declaracion(), *this, query, kVariantePrincipal, conflicto) == 0) return 0;
    return this->Consultar(query);
  }

  // Copies the record and what CopiarObjetos adds; the flags are not touched.
  T& Copiar(const T& origen) {
    if constexpr (requires(Base& b) { b.Copiar(origen); }) Base::Copiar(origen);
    FDatos = origen.FDatos;
    CopiarObjetos(origen);
    return static_cast<T&>(*this);
  }

 protected:
  TObjetoDeclarado() : Base(T::Declaracion()) {}

  // What Limpiar and Copiar do beyond the record (embedded objects, values of the
  // moment); nothing by default.
  virtual void TrasLimpiar() {}
  virtual void CopiarObjetos(const T&) {}

 private:
  D FDatos{};
};
