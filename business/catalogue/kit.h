// TKit: an article sold as one line whose stock lives in other articles, its
// components. The common base of the pack (pack.h), the voucher (bono.h, a pack)
// and the combined article (combinado.h). A kit owns its kit article, the ARTICULO
// row that carries its code, name, prices and VAT, and its components: article
// copies whose factor (Datos().Factor) is the units of each in one unit of the
// kit. Each of them owns classification objects of its own.
//
// Document lines give a kit their article code (SetArticulo), ask Existe, load it
// (Consultar) and book stock per component, factor times the line quantity.
//
// Consultar loads the kit article in full with its warehouse rows, then header and
// components in one joined select (a kit without components gives one row without
// component); the header's code and name then become the kit article's too. It
// returns the rows of that select: 0 leaves the header as it was, without
// components (a code longer than the key column finds nothing and loads nothing). CargarComponentes is the light load for stock: code, factor and
// stock flag of each component that has an ARTICULO row.
//
// Insertar and Modificar refresh the kit article's cost (CalcularCoste), store the
// kit article when its code is not in ARTICULO (each kind says what happens to a
// stored one), then write the header and the component rows, Modificar after
// deleting the stored ones. Eliminar deletes component rows and header; the kit
// article's ARTICULO row stays. A failure raises, leaving what was written in the
// caller's transaction, which rolls back.
//
// Flags: construction and Limpiar new; Consultar (found), LeerDeDataSet, Modificar
// and Eliminar loaded; Insertar none.
#pragma once

#include <functional>
#include <string>

#include "business/catalogue/articulo_con_objetos.h"
#include "business/core/lista_propia.h"
#include "business/core/objeto_gestion.h"

struct TDatosKit {
  std::string Codigo;  // PACK_, BONO_ or COMBINADO_
  std::string Nombre;
};

class TKit : public TObjetoGestion {
 public:
  ~TKit() override;

  // Empties code and name, clears the kit article with the kind's family,
  // subfamily, VAT codes (sales and purchase) and unit, frees the components.
  void Limpiar() override;
  int Insertar(TIBSQL& sql) override;
  int Modificar(TIBSQL& sql) override;
  int Eliminar(TIBSQL& sql) override;

  // Replaces the components by the stored ones with code, factor and stock flag
  // (true exactly for 'S'); returns the rows read.
  virtual int CargarComponentes(TIBQuery& query) = 0;
  // Code and name from the table's own columns into the kit alone (the kit article
  // keeps its own).
  virtual void LeerCabecera(TIBCustomStatement& dataset);
  // The sum of the components' cost times their factor, stored as the kit
  // article's cost; 0 without components.
  virtual double CalcularCoste();

  // The kit's code or name and the kit article's.
  void SetArticulo(const std::string& codigo);
  void SetNombre(const std::string& nombre);
  // The price is the kit article's first tariff.
  double GetPrecio() const;
  void SetPrecio(double precio);

  TDatosKit& DatosKit() { return FKit; }
  const TDatosKit& DatosKit() const { return FKit; }
  TArticulo& GetArticulo() { return FArticulo.Articulo(); }
  const TArticulo& GetArticulo() const { return FArticulo.Articulo(); }

  int GetCountComponentes() const { return FComponentes.GetCount(); }
  // Raises std::out_of_range outside 0..GetCountComponentes()-1.
  TArticulo& GetComponente(int index) const { return FComponentes.GetItem(index).Articulo(); }
  // A new component article, with classification objects of its own, appended.
  TArticulo& AgregarComponente();
  void LimpiarComponentes();

  // The joined load of a kind: its header and link columns (ending in ", "), FROM
  // with its joins and the filter; the key column as the select names it, the
  // result names of the kit's code, of the component's code (NULL: no component
  // on the row) and of its factor, and what orders one kit's rows as the
  // filtered read of one kit gives them (the component rows as stored).
  struct TSelectKit {
    std::string columnas;
    std::string desde;
    std::string filtro;
    std::string clave;
    std::string codigo;
    std::string componente;
    std::string factor;
    std::string orden;
  };
  // A joined load's statement up to its filter.
  static std::string TextoSelect(const TSelectKit& select);
  // The kit from its rows of its kind's joined load (the kind's SelectKit()),
  // as Consultar leaves it once its kit article is read: the header from the
  // current row, a component from each row from it on that names the same kit;
  // `filas` is left past them. Returns the rows read.
  int LeerFilasKit(TIBQuery& filas, const TSelectKit& select);

 protected:
  // What the kind gives its kit article when cleared.
  struct TDefectosArticulo {
    const char* familia;
    const char* subfamilia;
    int iva;
    const char* magnitud;
  };
  explicit TKit(const TDeclaracion& declaracion);

  virtual TDefectosArticulo Defectos() const = 0;
  // The component table (ARTPACK, ...), keyed by the kit's key column and ARTICULO_.
  virtual const char* TablaComponentes() const = 0;
  // The kit article's write, given whether its code is stored: a pack inserts a
  // missing one and, when updating, updates a stored one in full without stock.
  virtual void GuardarArticulo(TIBSQL& sql, TIBQuery& auxiliar, bool existe, bool modificar);
  // The kit's code and name become the kit article's.
  void TrasLeer(TIBCustomStatement& dataset) override;

  // Consultar's steps over `select`. The filter's parameter, named as the key
  // column, takes the kit's code (a code too long to be stored finds nothing)
  // unless `enlazar` binds it; `porComponente` completes each component from its
  // row.
  int ConsultarKit(TIBQuery& query, const TSelectKit& select, const std::function<void(TIBQuery&)>& enlazar = {},
                   const std::function<void(TArticulo&, TIBQuery&)>& porComponente = {});
  // CargarComponentes' steps over `texto`, bound as ConsultarKit's filter;
  // `cabecera` reads the kit's own data from each row.
  int CargarComponentesKit(TIBQuery& query, const std::string& texto,
                           const std::function<void(TIBQuery&)>& cabecera = {});
  // Deletes the header row alone, frees the components; flags loaded.
  int EliminarCabecera(TIBSQL& sql);
  // Code, name, the flags, the kit article and the components, each in full
  // (record with the factor, objects, stock rows, flags) and owned by this kit.
  void CopiarKit(const TKit& origen);

  // The header of every kind: its key and NOMBRE, each read first from the alias
  // its load gives it (prefix + column).
  template <class T>
  static TRegistro<T> DeclararKit(TIdentidadObjeto identidad, std::string tabla, const std::string& clave,
                                  const std::string& prefijo) {
    TRegistro<T> d(std::move(identidad), std::move(tabla));
    d.Clave(clave, [](auto& k) -> auto& { return k.DatosKit().Codigo; }).Alias(prefijo + clave)
        .Texto("NOMBRE", [](auto& k) -> auto& { return k.DatosKit().Nombre; }).Alias(prefijo + "NOMBRE")
        .EsDescripcion();
    return d;
  }

 private:
  int LeerFilas(TIBQuery& filas, const TSelectKit& select,
                const std::function<void(TArticulo&, TIBQuery&)>& porComponente);
  void EnlazarCodigo(TIBQuery& query) const;
  void GuardarComponentes(TIBSQL& sql) const;
  int BorrarComponentes(TIBSQL& sql) const;
  // The cost, then the kit article as the kind writes it, with a query of its own.
  void PrepararArticulo(TIBSQL& sql, bool modificar);

  TDatosKit FKit;
  TArticuloConObjetos FArticulo;
  TListaPropia<TArticuloConObjetos> FComponentes;
};
