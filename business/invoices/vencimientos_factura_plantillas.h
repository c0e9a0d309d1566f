// The instalments of a sales or a purchase invoice made, written and their
// advances loaded, one implementation for both sides; the side is given by its
// TLadoVencimientos and by the invoice type F, which offers:
//   F::TVencimientoLado, F::TAnticipoLado, F::TAlbaranLado (the instalment, the
//   advance and the delivery-note classes of its side);
//   Vencimientos(), LimpiarVencimientos(), Albaranes(), ReferenciasVto() (the
//   advances applied to it), ConceptoVencimiento(n), TerceroVencimientos() (the
//   party charged) and FechaVencimientos() (the instalments' date).
// Amounts are computed upward by the arithmetic itself (directed_rounding.h): the
// thread's rounding mode is never set. Nothing is caught: database errors reach
// the caller, which rolls back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "business/core/objeto_gestion.h"
#include "business/documents/carga_pagina.h"
#include "business/documents/documento.h"
#include "business/documents/pagina_documentos.h"
#include "business/invoices/factura_con_vencimientos.h"
#include "business/invoices/vencimientos_factura_lado.h"
#include "business/ledger/lectura_anticipo.h"
#include "business/ledger/movimiento_cartera.h"
#include "business/treasury/forma_pago.h"
#include "platform/db/ibx.h"
#include "platform/rtl/directed_rounding.h"
#include "platform/rtl/text_helpers.h"

namespace vencimientos_factura {

inline constexpr RoundingDirection kArriba = RoundingDirection::Upward;

inline double Centimos(double x) { return ::Centimos(x, kArriba); }

template <class F>
TClaveFactura Clave(const F& f) {
  return {f.GetSerie().Datos().Serie, f.Datos().Numero};
}

// An instalment of the invoice's party at the side's date, appended.
template <class F>
typename F::TVencimientoLado& Agregar(F& f, double importe, int numero, std::string concepto) {
  auto v = std::make_unique<typename F::TVencimientoLado>();
  v->SetFactura(&f);
  v->GetTercero().Copiar(f.TerceroVencimientos());
  TDatosVencimiento& d = v->Datos();
  d.Fecha = f.FechaVencimientos();
  d.Importe = Centimos(importe);
  d.Numero = static_cast<std::int16_t>(numero);
  d.Concepto = std::move(concepto);
  return f.Vencimientos().Agregar(std::move(v));
}

// The movement that received the advance: the lowest numbered above 1.
inline TMovimientoCartera* Recibo(TVencimiento& anticipo) {
  for (const auto& m : anticipo.Movimientos())
    if (m->Datos().Numero > 1) return m.get();
  return nullptr;
}

}  // namespace vencimientos_factura

// Replaces the instalments by those of the delivery notes (each note's payment
// method, for what the notes before left uncovered). With `agrupar`, notes of
// one payment method share one set of instalments (their amounts summed),
// numbered on after the advance's, and an advance adds its own instalment (the
// side's concept), last. The amounts then add up to the total: the advance taken
// off the others with its instalment, any other difference on the last. Returns
// the instalments the notes made.
template <class F>
int GenerarVencimientosFactura(F& f, const TLadoVencimientos& lado, TIBQuery& query, bool agrupar) {
  using namespace vencimientos_factura;
  using V = typename F::TVencimientoLado;
  f.LimpiarVencimientos();
  auto& lista = f.Vencimientos();
  const double total = f.Datos().ImporteTotal, anticipoTotal = f.Datos().AnticipoTotal;
  const auto& albaranes = f.Albaranes();
  const auto n = static_cast<std::size_t>(albaranes.GetCount());

  // Each note's instalments, appended to the invoice's list and to the note's
  // own list while the notes leave part of the total uncovered.
  std::vector<std::vector<V*>> propios(n);
  std::vector<bool> conPropios(n, false);
  int generados = 0;
  struct TSoltar {  // the notes never keep a pointer to the lists above
    decltype(albaranes) a;
    ~TSoltar() {
      for (const auto& albaran : a) albaran->SetVencimientosPropios(nullptr);
    }
  } soltar{albaranes};
  for (std::size_t i = 0; i < n; ++i) {
    double asignado = 0;
    for (const auto& v : lista) asignado = directed::Add(asignado, v->Datos().Importe, kArriba);
    if (Redondear(directed::Sub(total, asignado, kArriba), 2, kArriba) == 0) continue;
    auto& albaran = albaranes.GetItem(static_cast<int>(i));
    conPropios[i] = true;
    albaran.SetVencimientosPropios(&propios[i]);
    generados += albaran.GenerarVencimientos(&lista, query, asignado);
  }

  if (agrupar) {
    // Notes of one payment method share the first one's instalments, which add
    // up the others'.
    std::vector<V*> descartados;
    for (std::size_t i = 0; i < n; ++i) {
      const TFormaPago& fp = albaranes.GetItem(static_cast<int>(i)).GetFormaPago();
      if (!conPropios[i] || fp.Datos().TipoImportes == 'M') continue;
      for (std::size_t j = 0; j < n; ++j) {
        if (j == i || !conPropios[j]) continue;
        if (albaranes.GetItem(static_cast<int>(j)).GetFormaPago().Datos().FormaPago != fp.Datos().FormaPago) continue;
        for (std::size_t k = 0; k < propios[i].size() && k < propios[j].size(); ++k) {
          double& importe = propios[i][k]->Datos().Importe;
          importe = directed::Add(importe, propios[j][k]->Datos().Importe, kArriba);
          descartados.push_back(propios[j][k]);
        }
        conPropios[j] = false;
      }
    }
    // The list rebuilt from the notes' lists in note order; the merged away go.
    std::map<const V*, std::unique_ptr<V>> sueltos;
    while (lista.GetCount() > 0) {
      std::unique_ptr<V> v = lista.Quitar(0);
      const V* clave = v.get();
      sueltos.emplace(clave, std::move(v));
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (!conPropios[i]) continue;
      for (V* v : propios[i]) lista.Agregar(std::move(sueltos.at(v)));
    }
    // Numbers follow the list; concepts keep the number they were made with.
    const int desplazamiento = anticipoTotal != 0 ? 2 : 1;
    for (int p = 0; p < lista.GetCount(); ++p)
      lista.GetItem(p).Datos().Numero = static_cast<std::int16_t>(p + desplazamiento);
    if (anticipoTotal != 0) {
      if (lista.GetCount() == 0) Agregar(f, directed::Sub(total, anticipoTotal, kArriba), 2, f.ConceptoVencimiento(2));
      Agregar(f, anticipoTotal, 1, lado.conceptoAnticipo);
    }
  }

  // Balanced to the invoice's total: the advance, with its own instalment, is
  // taken off the others; any other difference goes to the last.
  const int cuantos = lista.GetCount();
  if (cuantos == 0) return generados;
  double suma = 0;
  for (const auto& v : lista) suma = directed::Add(suma, Centimos(v->Datos().Importe), kArriba);
  const double diferencia = directed::Sub(total, suma, kArriba);
  if (diferencia == 0) return generados;
  const bool conVencimientoAnticipo = agrupar && anticipoTotal != 0;
  if (!conVencimientoAnticipo || cuantos == 1) {
    double& ultimo = lista.GetItem(cuantos - 1).Datos().Importe;
    ultimo = directed::Add(ultimo, diferencia, kArriba);
    return generados;
  }
  const double parte = Centimos(directed::Div(anticipoTotal, cuantos - 1, kArriba));
  for (int p = 0; p < cuantos - 1; ++p) {
    double& importe = lista.GetItem(p).Datos().Importe;
    importe = directed::Sub(importe, parte, kArriba);
  }
  double suma2 = 0;
  for (const auto& v : lista) suma2 = directed::Add(suma2, Centimos(v->Datos().Importe), kArriba);
  double& penultimo = lista.GetItem(cuantos - 2).Datos().Importe;
  penultimo = directed::Add(penultimo, directed::Sub(total, suma2, kArriba), kArriba);
  return generados;
}

// Inserts a reference (the side's ES) to the invoice for each applied advance
// with an amount; returns how many.
template <class F>
int GuardarReferenciasVtoFactura(F& f, const TLadoVencimientos& lado, TIBSQL& sql) {
  int filas = 0;
  for (const auto& a : f.ReferenciasVto()) {
    if (a->GetReferencia().ImporteRef == 0) continue;
    sql.Close();
    sql.SQL().SetText(
        "INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, "
        "FACTURA_REF, IMPORTE_REF, ES) VALUES (:VENCIMIENTO_, :SERIE_, :NUMERODOC_, :TIPODOC_, :TIPO_REF, :SERIE_REF, "
        ":NUMDOC_REF, :FACTURA_REF, :IMPORTE_REF, :ES)");
    sql.ParamByName("VENCIMIENTO_").SetAsInteger(a->GetVencimiento());
    if (const TDocumento* documento = DocumentoDelAnticipo(*a)) {
      sql.ParamByName("SERIE_").SetAsInteger(documento->GetSerie().Datos().Serie);
      sql.ParamByName("NUMERODOC_").SetAsInteger(documento->Datos().Numero);
      sql.ParamByName("TIPODOC_").SetAsInteger(documento->Datos().Tipo);
    } else {
      for (const char* p : {"SERIE_", "NUMERODOC_", "TIPODOC_"}) sql.ParamByName(p).Clear();
    }
    sql.ParamByName("TIPO_REF").Clear();
    sql.ParamByName("NUMDOC_REF").Clear();
    sql.ParamByName("SERIE_REF").SetAsInteger(f.GetSerie().Datos().Serie);
    sql.ParamByName("FACTURA_REF").SetAsInteger(f.Datos().Numero);
    sql.ParamByName("IMPORTE_REF").SetAsDouble(a->GetReferencia().ImporteRef);
    sql.ParamByName("ES").SetAsString(lado.es);
    filas += EjecutarSentencia(sql);
  }
  return filas;
}

// The advances of the invoice's delivery notes, loaded afresh, become the
// invoice's applied advances (taken over on every save: the references are
// rewritten from this list, and a list left by an earlier save would be settled
// twice), each referred to the invoice.
template <class F>
void TomarAnticiposFactura(F& f, const TLadoVencimientos& lado, TIBSQL& sql) {
  TIBQuery query(sql.Database(), sql.Transaction());
  TIBSQL referencias(sql.Database(), sql.Transaction());
  auto& tomados = f.ReferenciasVto();
  tomados.Limpiar();
  const auto reescribir = [&] {
    EliminarReferenciasFactura(referencias, lado, vencimientos_factura::Clave(f));
    GuardarReferenciasVtoFactura(f, lado, referencias);
  };
  const std::int32_t serie = f.GetSerie().Datos().Serie, numero = f.Datos().Numero;
  for (const auto& copia : f.Albaranes()) {
    typename F::TAlbaranLado nota;
    nota.Datos().SetTipoAlmacen(TDocumentoAlmacen::kTipoAlbaran);
    nota.GetSerie().Datos().Serie = copia->GetSerie().Datos().Serie;
    nota.Datos().Numero = copia->Datos().Numero;
    nota.Consultar(query);
    // The note's own advances, each with a header of its own (the note goes).
    if (nota.Anticipos().GetCount() > 0) {
      while (nota.Anticipos().GetCount() > 0) {
        auto& a = tomados.Agregar(nota.Anticipos().Quitar(0));
        auto& documento = a.NuevoDocumentoPropio();
        documento.Datos().Tipo = nota.Datos().Tipo;
        documento.GetSerie().Datos().Serie = nota.GetSerie().Datos().Serie;
        documento.Datos().Numero = nota.Datos().Numero;
        CopiarTerceroDocumento(documento, nota);
        a.SetSerieRef(serie);
        a.SetFacturaRef(numero);
        a.SetImporteRef(a.GetImporte());
      }
      reescribir();
    }
    // Advances of other documents passed on to the note keep their amounts.
    if (nota.ReferenciasVto().GetCount() > 0) {
      while (nota.ReferenciasVto().GetCount() > 0) {
        auto& a = tomados.Agregar(nota.ReferenciasVto().Quitar(0));
        a.SetSerieRef(serie);
        a.SetFacturaRef(numero);
      }
      reescribir();
    }
    // Advances of the documents the note bills (a sales note's repair orders),
    // which the invoice's advance counts only for a note without an advance of
    // its own; a due date taken already is not taken twice.
    if (nota.Datos().AnticipoTotal == 0) {
      bool alguno = false;
      for (auto& vinculado : AnticiposVinculados(nota, query)) {
        const std::int32_t vencimiento = vinculado->GetVencimiento();
        if (std::any_of(tomados.begin(), tomados.end(),
                        [&](const auto& t) { return t->GetVencimiento() == vencimiento; }))
          continue;
        auto& a = tomados.Agregar(std::move(vinculado));
        a.SetSerieRef(serie);
        a.SetFacturaRef(numero);
        a.SetImporteRef(a.GetImporte());
        alguno = true;
      }
      if (alguno) reescribir();
    }
  }
}

// Settles `destino` with each applied advance once, however many movements it
// has, for what it has referred to the invoice; returns the amount.
template <class F, class V>
double LiquidarAnticiposFactura(F& f, const TLadoVencimientos& lado, TIBSQL& sql, V& destino) {
  TIBQuery query(sql.Database(), sql.Transaction());
  std::set<std::int32_t> liquidados;
  std::vector<double> usados;
  for (const auto& anticipo : f.ReferenciasVto()) {
    if (!liquidados.insert(anticipo->GetVencimiento()).second) continue;
    anticipo->Consultar(query);
    anticipo->CargarMovimientos(query);
    TMovimientoCartera* recibo = vencimientos_factura::Recibo(*anticipo);
    if (recibo == nullptr) continue;
    const double usado = anticipo->SumaUsado(query, 0, f.GetSerie().Datos().Serie, 0, f.Datos().Numero, lado.es[0]);
    recibo->ActualizarUsado(sql, usado);
    destino.AnadirMovimiento(query, *recibo, usado);
    usados.push_back(usado);
  }
  return SumaImportes(std::move(usados));
}

// What GuardarVencimientosFactura wrote: the instalment rows, the amount they
// charge and the amount the advances settled.
struct TImportesVencimientos {
  int filas = 0;
  double cargado = 0;
  double liquidado = 0;
};

// Inserts the instalments (with an advance: the advance instalment, the last,
// then the others that do not round to 0, each stored at its amount to the cent,
// which is what it charges). With an advance, the advances of the delivery notes
// are taken over as the invoice's applied advances, referred to it, and each
// settles the advance instalment once. The party's balance is the caller's, from
// the amounts returned: each the SumaImportes of what the stored movements hold,
// as their removal gives it back.
template <class F>
TImportesVencimientos GuardarVencimientosFactura(F& f, const TLadoVencimientos& lado, TIBSQL& sql) {
  using V = typename F::TVencimientoLado;
  auto& lista = f.Vencimientos();
  TImportesVencimientos r;
  std::vector<double> cargados;
  const auto insertar = [&](V& v) {
    if (v.GetFactura() == nullptr) {
      v.SetFactura(&f);
      v.GetTercero().Copiar(f.TerceroVencimientos());
    }
    r.filas += v.Insertar(sql);
    cargados.push_back(v.Datos().Importe);
  };
  if (f.Datos().AnticipoTotal == 0) {
    for (const auto& v : lista) insertar(*v);
  } else if (lista.GetCount() > 0) {
    V& anticipo = lista.GetItem(lista.GetCount() - 1);
    insertar(anticipo);
    for (int i = 0; i < lista.GetCount() - 1; ++i) {
      V& v = lista.GetItem(i);
      const double importe = vencimientos_factura::Centimos(v.Datos().Importe);
      if (importe == 0) continue;
      v.Datos().Importe = importe;
      insertar(v);
    }
    TomarAnticiposFactura(f, lado, sql);
    r.liquidado = LiquidarAnticiposFactura(f, lado, sql, anticipo);
  }
  r.cargado = SumaImportes(std::move(cargados));
  return r;
}

// A new advance of the current row handed to `agregar` (taking a
// std::unique_ptr of the side's advance), read with its ledger concept, its
// party and, but for kind 40, a header of its document of its own.
template <class A, class FAgregar>
void LeerAnticipoFactura(TIBQuery& fila, FAgregar&& agregar) {
  A& a = agregar(std::make_unique<A>());
  LeerAnticipoConTercero(a, fila);
  const std::int32_t tipo = fila.FieldByName("TIPODOC_").AsInteger();
  if (tipo == 40) return;
  auto& documento = a.NuevoDocumentoPropio();
  documento.Datos().Tipo = tipo;
  documento.GetSerie().Datos().Serie = fila.FieldByName("SERIE_").AsInteger();
  documento.Datos().Numero = fila.FieldByName("NUMERODOC_").AsInteger();
  LeerTercero(documento, fila);
}

// For each invoice i of `facturas` (series and number): the advances referred
// to it (of the side's kinds), then those of orders passed on to its delivery
// notes (note by note), each appended through `agregar(i, advance)`; one
// statement per slice of invoices for each of the two. Returns the rows read.
template <class A, class FAgregar>
int CargarAnticiposFacturas(const TLadoVencimientos& lado, const std::vector<std::vector<TValorSQL>>& facturas,
                            TIBQuery& query, FAgregar agregar) {
  const std::string desde = std::string(" FROM VENCIMIENTO V JOIN ") + lado.vinculoAnticipo +
                            " C ON V.VENCIMIENTO_=C.VENCIMIENTO_ "
                            "JOIN REFERENCIASVTO R ON R.VENCIMIENTO_=V.VENCIMIENTO_ " +
                            lado.unionMovimiento +
                            " MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=V.VENCIMIENTO_ AND M.NUMERO="
                            "(SELECT MIN(M2.NUMERO) FROM MOVIMIENTOCARTERA M2 WHERE M2.VENCIMIENTO_=V.VENCIMIENTO_ "
                            "AND M2.NUMERO>1) ";
  const std::string columnas = "SELECT V.*, C.*, R.*, M.CONCEPTO_ AS CON_CARTERA";
  const std::string orden = "R.TIPODOC_, R.SERIE_, R.NUMERODOC_ ASC";
  int filas = 0;
  const auto leer = [&](const TPaginaClaves& pagina, const std::vector<TConsulta>& consultas) {
    for (const TConsulta& consulta : consultas) {
      consulta.Abrir(query);
      for (; !query.Eof(); query.Next())
        for (const int i : pagina.Duenos(query)) {
          ++filas;
          LeerAnticipoFactura<A>(query, [&](std::unique_ptr<A> a) -> A& { return agregar(i, std::move(a)); });
        }
      query.Close();
    }
  };
  const TPaginaClaves propias({"R.SERIE_REF", "R.FACTURA_REF"}, facturas, {"SERIE_REF", "FACTURA_REF"});
  leer(propias, propias.Consultas(columnas + desde + "WHERE " + lado.tiposAnticipo, "AND",
                                  "ORDER BY R.SERIE_REF, R.FACTURA_REF, " + orden));

  // Advances of orders passed on to the invoices' delivery notes.
  const TTablaAlbaranesFactura& t = lado.albaranes;
  const TPaginaClaves notas({"N.SERIEFAC_", std::string("N.") + t.columnaFactura}, facturas,
                            {"SERIEFAC_NOTA", "FACTURA_NOTA"});
  leer(notas, notas.Consultas(columnas + ", N.SERIEFAC_ AS SERIEFAC_NOTA, N." + t.columnaFactura +
                                  " AS FACTURA_NOTA" + desde + "JOIN " + t.tabla + " N ON N.TIPO_=10 AND " +
                                  "N.SERIE_=R.SERIE_REF AND N." + t.columnaNumero + "=R.NUMDOC_REF " +
                                  "WHERE R.TIPO_REF=10 AND R.TIPODOC_=9",
                              "AND",
                              std::string("ORDER BY N.SERIEFAC_, N.") + t.columnaFactura + ", N.SERIE_, N." +
                                  t.columnaNumero + ", " + orden));
  return filas;
}

// The delivery notes of kind A (each holding its key) loaded as a page: its
// own page load where the kind declares one, else its headers read by key
// with its declared read; one page per slice of notes, the objects they name
// read once for all of them. A lone note takes its own load, which reads what
// the page reads set-based in no more statements.
template <class A>
void CargarPaginasAlbaranes(TIBQuery& query, std::span<TDocumento* const> notas) {
  if (notas.size() == 1) {
    notas.front()->Consultar(query);
    return;
  }
  const TCargaPagina carga = [] {
    if constexpr (requires { A::CargaPagina(); }) {
      return A::CargaPagina();
    } else {
      const TDeclaracionDocumento& d = A::Declaracion();
      TCargaPagina porClave;
      porClave.cabeceras = d.SelectLectura() + " ";
      porClave.alias = d.AliasLectura();
      return porClave;
    }
  }();
  TPaginaDocumentos memo;
  for (std::size_t desde = 0; desde < notas.size(); desde += TConsulta::kClavesPorLista)
    TDocumento::CargarPagina(query, notas.subspan(desde, std::min(TConsulta::kClavesPorLista, notas.size() - desde)),
                             carga, &memo);
}

// TFacturaConVencimientos's members, over the functions above.
template <class F, const TLadoVencimientos& L>
int TFacturaConVencimientos<F, L>::GenerarVencimientos(TIBQuery& query, bool agrupar) {
  return GenerarVencimientosFactura(Factura(), L, query, agrupar);
}

template <class F, const TLadoVencimientos& L>
int TFacturaConVencimientos<F, L>::CargarVencimientos(TIBQuery& query) {
  F* const una[] = {&Factura()};
  return CargarVencimientosPagina(query, una);
}

template <class F, const TLadoVencimientos& L>
int TFacturaConVencimientos<F, L>::CargarVencimientosPagina(TIBQuery& query, std::span<F* const> facturas) {
  using V = typename F::TVencimientoLado;
  for (F* f : facturas) f->LimpiarVencimientos();
  return CargarVencimientosFacturas<V>(
      query, L, ClavesFacturas(facturas), [&](int i) -> auto& { return facturas[static_cast<std::size_t>(i)]->Vencimientos(); },
      [&](int i, V& v, char marca, TIBQuery& fila) {
        CompletarVencimiento(v, marca, fila);
        v.SetFactura(facturas[static_cast<std::size_t>(i)]);
      });
}

template <class F, const TLadoVencimientos& L>
int TFacturaConVencimientos<F, L>::CargarAnticiposPagina(TIBQuery& query, std::span<F* const> facturas) {
  using A = typename F::TAnticipoLado;
  for (F* f : facturas) f->LimpiarAnticipos();
  return CargarAnticiposFacturas<A>(L, ClavesFacturas(facturas), query, [&](int i, std::unique_ptr<A> a) -> A& {
    return facturas[static_cast<std::size_t>(i)]->AgregarAnticipo(std::move(a));
  });
}

template <class F, const TLadoVencimientos& L>
void TFacturaConVencimientos<F, L>::CargarExtras(TIBQuery& query, std::span<F* const> facturas) {
  CargarAnticiposPagina(query, facturas);
  const std::vector<TDocumento*> documentos(facturas.begin(), facturas.end());
  TDocumento::CargarTicketBaiPagina(query, documentos);
  CargarAlbaranesPagina(query, facturas);
  CargarVencimientosPagina(query, facturas);
}

template <class F, const TLadoVencimientos& L>
int TFacturaConVencimientos<F, L>::CargarAlbaranes(TIBQuery& query) {
  F* const una[] = {&Factura()};
  return CargarAlbaranesPagina(query, una);
}

template <class F, const TLadoVencimientos& L>
int TFacturaConVencimientos<F, L>::CargarAlbaranesPagina(TIBQuery& query, std::span<F* const> facturas) {
  using A = typename F::TAlbaranLado;
  for (F* f : facturas) f->LimpiarLineas();
  const std::vector<int> filas =
      LeerAlbaranesFacturas<A>(query, L.albaranes, ClavesFacturas(facturas), [&](int i, std::unique_ptr<A> albaran) {
        F& f = *facturas[static_cast<std::size_t>(i)];
        albaran->SetFactura(&f);
        // The sales note's class holds orders and quotes too: it is told its kind.
        if constexpr (std::is_same_v<A, TAlbaranVenta>) albaran->SetTipoAlbaran();
        f.AlbaranesPropios().Agregar(std::move(albaran));
      });
  std::vector<TDocumento*> notas;
  for (F* f : facturas)
    for (const auto& albaran : f->Albaranes()) notas.push_back(albaran.get());
  CargarPaginasAlbaranes<A>(query, notas);
  return std::accumulate(filas.begin(), filas.end(), 0);
}

template <class F, const TLadoVencimientos& L>
int TFacturaConVencimientos<F, L>::EliminarVencimientos(TIBSQL& sql) {
  const int filas =
      EliminarVencimientosFactura(sql, L, vencimientos_factura::Clave(Factura()), Factura().TerceroVencimientos());
  Factura().LimpiarVencimientos();
  return filas;
}

template <class F, const TLadoVencimientos& L>
int TFacturaConVencimientos<F, L>::GuardarReferenciasVto(TIBSQL& sql) {
  return GuardarReferenciasVtoFactura(Factura(), L, sql);
}

template <class F, const TLadoVencimientos& L>
int TFacturaConVencimientos<F, L>::EliminarReferenciasVto(TIBSQL& sql) {
  return EliminarReferenciasFactura(sql, L, vencimientos_factura::Clave(Factura()));
}
