// TRegistroDocumento<T>: the declaration of a document kind (declaracion.h) with
// what only documents declare, chained like it:
//   .Numerada(TClaseNumeracion::AlbaranVenta): an insert of number 0 numbers the
//       document itself (NumerarDocumento) with the first number free in the
//       declaration's table among the rows of its key's other values (series,
//       type), the number being the key column NUMERO_ unless named; a number of
//       its own is kept and moves no counter unless the kind says so
//       (registrarPropio: RegistrarNumeroPropio);
//   .Lineas(&T::Lineas, {"TIPO_", "SERIE_", "NUMERO_"}, "NUM_LIN"): the
//       document's lines, a detail saved by position whose items move stock
//       through their MoverStock(sql, signo), where they have one;
//   .Firma("PA_FIRMA", "PA_FECHAFIRMA"): the signature picture and its date, as
//       GuardarFirma binds them and LeerFirma reads them (each read only where
//       the row has it);
//   .Parcial(TEscrituraParcial::Firma, {"SA_FIRMA", …}): the header columns a
//       write of that one change updates (TDocumento::ModificarParcial), each a
//       declared column, written as the update writes it;
//   .Lectura("SELECT F.*, A.* FROM FACTURA F LEFT JOIN …", "F"): the header's
//       load (TDocumento::Consultar) reads the row joined with others: the
//       statement up to its WHERE, naming the table by the alias, to which the
//       load adds the key condition.
// A base's fragment (Fragmento()) may declare the lines too: a kind that
// includes it has them as its own.
// TDeclaracionDocumento is what the document operations read of it
// (documento_declarado.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "business/core/conjunto_detalle.h"
#include "business/core/declaracion.h"
#include "business/documents/numeracion.h"

// The changes a stored document takes without being written whole: a signature
// (the picture, its date and signing contact), an advance received (the
// header's advance amounts and collected mark) and a stock booking (the booked
// mark and the totals the booking computes, where its lines' rows stay as stored). Each kind declares the header
// columns that change with it, the synchronisation mark its update sets included.
enum class TEscrituraParcial : std::uint8_t { Firma, Anticipo, Stock };

class TDeclaracionDocumento : public TDeclaracion {
 public:
  // One line's share of a stock walk.
  using TMoverStock = std::function<void(TPortadorDatos& linea, TIBSQL& sql, int signo)>;

  const std::optional<TClaseNumeracion>& Numeracion() const { return FNumeracion; }
  bool RegistraNumeroPropio() const { return FRegistraNumeroPropio; }
  // Where `documento` (of this kind) searches its first free number.
  TLugarNumero LugarNumero(const TPortadorDatos& documento, int variante) const {
    return {*this, documento, variante, FColumnaNumero};
  }
  // The detail of the lines; null for a kind without lines.
  const TDetalle* Lineas() const { return FLineas < 0 ? nullptr : &Detalles()[static_cast<std::size_t>(FLineas)]; }
  // Null where the lines move no stock of their own.
  const TMoverStock& MoverStock() const { return FMoverStock; }
  // The header columns of a partial write; empty where the kind declares none.
  const std::vector<std::string>& ColumnasParciales(TEscrituraParcial parcial) const {
    return FParciales[static_cast<std::size_t>(parcial)];
  }
  // True when the kind declares its header's read (.Lectura).
  bool LecturaPropia() const { return !FLectura.empty(); }
  // The load of one header by its key: the declared read (.Lectura) with the
  // key condition on its alias, else SqlConsultar.
  std::string SqlConsultarDocumento(int variante = kVariantePrincipal) const {
    if (FLectura.empty()) return SqlConsultar(variante);
    std::string texto = FLectura;
    const char* enlace = " WHERE ";
    for (const TColumna* c : ColumnasClave()) {
      if (!c->EstaEn(Variante(variante))) continue;
      texto += enlace + FAliasLectura + "." + c->NombreEn(Variante(variante)) + " = :" + c->nombre;
      enlace = " AND ";
    }
    return texto;
  }

 protected:
  using TDeclaracion::TDeclaracion;

  // Appends `fragmento` (IncluirFragmento) with its lines, where it declares them.
  void IncluirDocumento(const TDeclaracionDocumento& fragmento) {
    const int antes = static_cast<int>(Detalles().size());
    IncluirFragmento(fragmento);
    if (fragmento.FLineas < 0) return;
    FLineas = antes + fragmento.FLineas;
    FMoverStock = fragmento.FMoverStock;
  }
  // The fragment's partial writes, where it declares them.
  void IncluirParciales(const TDeclaracionDocumento& fragmento) {
    for (std::size_t i = 0; i < FParciales.size(); ++i)
      if (!fragmento.FParciales[i].empty()) FParciales[i] = fragmento.FParciales[i];
  }

  std::optional<TClaseNumeracion> FNumeracion;
  bool FRegistraNumeroPropio = false;
  std::string FColumnaNumero;
  int FLineas = -1;
  TMoverStock FMoverStock;
  std::array<std::vector<std::string>, 3> FParciales;
  std::string FLectura;
  std::string FAliasLectura;
};

template <class T>
class TRegistroDocumento : public TRegistroBase<T, TRegistroDocumento<T>, TDeclaracionDocumento> {
  using TBase = TRegistroBase<T, TRegistroDocumento<T>, TDeclaracionDocumento>;

 public:
  TRegistroDocumento(TIdentidadObjeto identidad, std::string tabla) : TBase(std::move(identidad), std::move(tabla)) {}
  TRegistroDocumento(TIdentidadObjeto identidad, std::initializer_list<TVarianteTabla> variantes)
      : TBase(std::move(identidad), variantes) {}

  // The columns (and lines) a base declares once for the kinds that derive it;
  // it has no table of its own.
  static TRegistroDocumento Fragmento() { return TRegistroDocumento({}, std::string()); }

  using TBase::Incluir;
  // A base's document fragment, with its lines.
  template <class B>
    requires std::is_base_of_v<B, T>
  TRegistroDocumento& Incluir(const TRegistroDocumento<B>& fragmento) {
    this->IncluirDocumento(fragmento);
    this->IncluirParciales(fragmento);
    return *this;
  }

  // `columnaNumero` must be a column of the key (the first numbering raises
  // std::logic_error where it is not); it may be declared after this.
  TRegistroDocumento& Numerada(TClaseNumeracion clase, bool registrarPropio = false,
                               std::string columnaNumero = "NUMERO_") {
    this->FNumeracion = clase;
    this->FRegistraNumeroPropio = registrarPropio;
    this->FColumnaNumero = std::move(columnaNumero);
    return *this;
  }

  // Raises std::logic_error for a column the declaration does not hold (yet).
  TRegistroDocumento& Parcial(TEscrituraParcial parcial, std::vector<std::string> columnas) {
    for (const std::string& c : columnas)
      if (this->Columna(c) == nullptr) throw std::logic_error("TRegistroDocumento::Parcial: no column " + c);
    this->FParciales[static_cast<std::size_t>(parcial)] = std::move(columnas);
    return *this;
  }

  TRegistroDocumento& Lectura(std::string select, std::string alias) {
    this->FLectura = std::move(select);
    this->FAliasLectura = std::move(alias);
    return *this;
  }

  TRegistroDocumento& Firma(std::string columna, std::string columnaFecha) {
    this->Propia(
            std::move(columna), TTipoColumna::Blob, [](T& d, const TValorCampo& v) { d.LeerValorFirma(v); },
            [](const T& d) { return d.ValorFirma(); })
        .Opcional();
    this->Propia(
            std::move(columnaFecha), TTipoColumna::FechaHora,
            [](T& d, const TValorCampo& v) { d.LeerValorFechaFirma(v); }, [](const T& d) { return d.ValorFechaFirma(); })
        .Opcional();
    return *this;
  }

  template <class C, class L>
    requires std::is_base_of_v<C, T>
  TRegistroDocumento& Lineas(TConjuntoDetalle<L>& (C::*lista)(), std::vector<std::string> propietario,
                             std::string posicion) {
    this->Detalle(lista, std::move(propietario), std::move(posicion));
    this->FLineas = static_cast<int>(this->Detalles().size()) - 1;
    if constexpr (requires(L& l, TIBSQL& sql) { l.MoverStock(sql, 1); })
      this->FMoverStock = [](TPortadorDatos& linea, TIBSQL& sql, int signo) {
        static_cast<L&>(linea).MoverStock(sql, signo);
      };
    return *this;
  }
};
