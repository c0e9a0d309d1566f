-- A deterministic catalogue for a company database (tavenor-erpdb catalogue): the
-- same rows on every run, each value following the number of its article, offer or
-- line, so that tests and benchmarks can rely on sizes and on every kind of row.
-- {ARTICULOS} and {OFERTAS} are the sizes, set before the script runs
-- (erp/catalogue.h): 3,000 and 60 for tests and benchmarks, 300 and 40 for the demo
-- company. With N articles:
--
--   articles      N ('A00001'...) and the special '^REP'; every 50th
--                 without family (NULL), every 50th from the 25th with family '';
--                 start dates from 2020, every 97th starting in 2999, every 7th
--                 without start date; every 89th ended in 2021, every 11th with
--                 the empty end date 30/12/1899, every 13th ending in 2999
--   masters       12 families of 3 subfamilies, 8 brands, 4 VAT types,
--                 4 warehouses ('01' bound to a device, '02' with a lower-case flag),
--                 3 shipping methods
--   stock         each article in 3 of the 4 warehouses (3N rows), some at 0
--                 or below
--   breakdowns    every 5th article comes in 4 sizes x 3 colours: 12N/5 breakdowns
--                 with three times as many warehouse rows and twice as many
--                 property values
--   bar codes     one per article and one per breakdown
--   tariffs       3 sale tariffs (article lines of every 10th article, family and
--                 subfamily lines, breakdown lines of every 40th article; two
--                 lines differ only in their number), 3 article tariffs (every
--                 article, the breakdowns of every 20th, 4 lines of which one of an
--                 article that does not exist)
--   offers        {OFERTAS} offers of the three kinds, with 0 to 2 time windows and
--                 1 to 3 scope rows each; the offers module switched on
--   (with N = 3,000: 9,000 stock rows, 7,200 breakdowns, 21,600 and 14,400 rows of
--   theirs, 10,200 bar codes, 628 sale and 4,804 article tariff lines)

INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ActivarOfertasAlmacen', 'TRUE');

INSERT INTO IVA (IVA_, IVA, REC) VALUES (21, 21, 5.2);
INSERT INTO IVA (IVA_, IVA, REC) VALUES (10, 10, 1.4);
INSERT INTO IVA (IVA_, IVA, REC) VALUES (4, 4, 0.5);
INSERT INTO IVA (IVA_, IVA, REC) VALUES (0, 0, 0);

INSERT INTO ALMACEN (ALMACEN_, NOMBRE, TAVENOR, IDDISPOSITIVO) VALUES ('01', 'Central', 'S', 'TAB-0001');
INSERT INTO ALMACEN (ALMACEN_, NOMBRE, TAVENOR, IDDISPOSITIVO) VALUES ('02', 'Furgoneta 1', 's', 'TAB-0002');
INSERT INTO ALMACEN (ALMACEN_, NOMBRE, TAVENOR, IDDISPOSITIVO) VALUES ('03', 'Furgoneta 2', 'N', NULL);
INSERT INTO ALMACEN (ALMACEN_, NOMBRE, TAVENOR, IDDISPOSITIVO) VALUES ('04', 'Tienda', NULL, 'TAB-0004');

INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION, CONTADOR_GA, MASCARA_GA, NUMDIGITCONTADOR,
    VALORESVARIABLES, VALORESDINAMICOS, VALORESNUMERICOS, VALORESFECHA, VALORESFECHACAD)
  VALUES ('TALLA', 'Talla', 'Talla de la prenda', 0, NULL, 0, 0, 0, 0, 0, 0);
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION, CONTADOR_GA, MASCARA_GA, NUMDIGITCONTADOR,
    VALORESVARIABLES, VALORESDINAMICOS, VALORESNUMERICOS, VALORESFECHA, VALORESFECHACAD)
  VALUES ('COLOR', 'Color', NULL, 0, NULL, 0, 0, 0, 0, 0, 0);
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION, CONTADOR_GA, MASCARA_GA, NUMDIGITCONTADOR,
    VALORESVARIABLES, VALORESDINAMICOS, VALORESNUMERICOS, VALORESFECHA, VALORESFECHACAD)
  VALUES ('LOTE', 'Lote', 'Lote de fabricación', 127, 'L-#####', 5, 1, 1, 1, 0, 0);
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION, CONTADOR_GA, MASCARA_GA, NUMDIGITCONTADOR,
    VALORESVARIABLES, VALORESDINAMICOS, VALORESNUMERICOS, VALORESFECHA, VALORESFECHACAD)
  VALUES ('CADUCA', 'Caducidad', NULL, 0, NULL, 0, 1, 0, 0, 1, 1);

INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN, VALCOMBINABLE) VALUES ('TALLA', 'S', 'Pequeña', 1, 1);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN, VALCOMBINABLE) VALUES ('TALLA', 'M', 'Mediana', 2, 1);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN, VALCOMBINABLE) VALUES ('TALLA', 'L', 'Grande', 3, 1);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN, VALCOMBINABLE) VALUES ('TALLA', 'XL', 'Muy grande', 4, 1);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN, VALCOMBINABLE) VALUES ('TALLA', 'XXL', 'Sin uso', 5, 1);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN, VALCOMBINABLE) VALUES ('COLOR', 'ROJO', 'Rojo', 1, 1);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN, VALCOMBINABLE) VALUES ('COLOR', 'AZUL', 'Azul', 2, 1);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN, VALCOMBINABLE) VALUES ('COLOR', 'VERDE', 'Verde', 3, 0);

INSERT INTO TARIFAVENTA (TARIFA_, DESCTARIFA) VALUES (1, 'General');
INSERT INTO TARIFAVENTA (TARIFA_, DESCTARIFA) VALUES (2, 'Mayoristas');
INSERT INTO TARIFAVENTA (TARIFA_, DESCTARIFA) VALUES (3, 'Tallas y colores');

INSERT INTO TARIFARTICULO (TARIFART_, DESCTARIFART) VALUES ('T1', 'Precios de campaña');
INSERT INTO TARIFARTICULO (TARIFART_, DESCTARIFART) VALUES ('T2', 'Tallas y colores');
INSERT INTO TARIFARTICULO (TARIFART_, DESCTARIFART) VALUES ('T3', 'Liquidación');

INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_, AFECTA_STOCK) VALUES ('^REP', 'Reparaciones', 10, 10, 'N');

INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION, RAZONSOCIAL, NIF, POBLACION, PROVINCIA_, PAIS_, TLF1)
  VALUES ('AGE', 'Agencia de transporte', 'Transportes del Sur S.L.', 'B29000001', 'Málaga', 29, 724, '952000001');
INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('PROPIO', 'Reparto propio');
INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('RECOGE', 'Recoge el cliente');

SET TERM ^ ;

-- Families, subfamilies and brands.
EXECUTE BLOCK AS
  DECLARE F INTEGER = 1;
  DECLARE S INTEGER;
  DECLARE CF VARCHAR(10);
BEGIN
  WHILE (:F <= 12) DO
  BEGIN
    CF = 'F' || LPAD(:F, 2, '0');
    INSERT INTO FAMILIA (FAMILIA_, NOMBRE) VALUES (:CF, 'Familia ' || LPAD(:F, 2, '0'));
    S = 0;
    WHILE (:S < 3) DO
    BEGIN
      INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_, NOMBRE)
        VALUES (:CF || ASCII_CHAR(65 + :S), :CF, 'Subfamilia ' || :CF || ASCII_CHAR(65 + :S));
      S = :S + 1;
    END
    IF (:F <= 8) THEN
      INSERT INTO MARCA (MARCA_, MARCA) VALUES ('M' || :F, 'Marca ' || :F);
    F = :F + 1;
  END
END^

-- Articles with their stock, bar codes, properties and breakdowns.
EXECUTE BLOCK AS
  DECLARE I INTEGER = 1;
  DECLARE W INTEGER;
  DECLARE D INTEGER;
  DECLARE T INTEGER;
  DECLARE C INTEGER;
  DECLARE A VARCHAR(14);
  DECLARE FAM VARCHAR(10);
  DECLARE SUB VARCHAR(10);
  DECLARE PRECIO DOUBLE PRECISION;
  DECLARE ALTA DATE;
  DECLARE BAJA DATE;
BEGIN
  WHILE (:I <= {ARTICULOS}) DO
  BEGIN
    A = 'A' || LPAD(:I, 5, '0');
    FAM = 'F' || LPAD(MOD(:I, 12) + 1, 2, '0');
    SUB = :FAM || ASCII_CHAR(65 + MOD(:I, 3));
    IF (MOD(:I, 50) = 0) THEN BEGIN FAM = NULL; SUB = NULL; END
    IF (MOD(:I, 50) = 25) THEN BEGIN FAM = ''; SUB = ''; END
    PRECIO = (MOD(:I * 37, 997) + 100) / 20E0;
    ALTA = DATEADD(MOD(:I, 1500) DAY TO DATE '2020-01-01');
    IF (MOD(:I, 7) = 0) THEN ALTA = NULL;
    IF (MOD(:I, 97) = 0) THEN ALTA = DATE '2999-01-01';
    BAJA = NULL;
    IF (MOD(:I, 11) = 0) THEN BAJA = DATE '1899-12-30';
    IF (MOD(:I, 13) = 0) THEN BAJA = DATE '2999-12-31';
    IF (MOD(:I, 89) = 0) THEN BAJA = DATE '2021-06-30';

    INSERT INTO ARTICULO (ARTICULO_, NOMBRE, ARTALIAS, FAMILIA_, SUBFAMILIA_, MARCA_, MAGNITUD_, IVA_, IVACOMPRA_,
        TARIFA1, TARIFA1S, TARIFA2, TARIFA2S, TARIFA3, TARIFA3S, PRECIOCOSTE, PESO, FECHAALTA, FECHABAJA)
      VALUES (:A, 'Artículo ' || LPAD(:I, 5, '0'), 'ART' || :I, :FAM, :SUB, 'M' || (MOD(:I, 8) + 1), 'UD',
        CASE MOD(:I, 4) WHEN 0 THEN 21 WHEN 1 THEN 10 WHEN 2 THEN 4 ELSE 0 END, 21,
        :PRECIO, :PRECIO * 0.9, :PRECIO * 0.8, :PRECIO * 0.75, :PRECIO * 0.7, :PRECIO * 0.65,
        :PRECIO / 2, MOD(:I, 40) / 8E0, :ALTA, :BAJA);

    W = 1;
    WHILE (:W <= 4) DO
    BEGIN
      IF (MOD(:I + :W, 4) <> 0) THEN
        INSERT INTO ARTALMACEN (ALMACEN_, ARTICULO_, STOCK, UBICART, FAMILIA_)
          VALUES ('0' || :W, :A, MOD(:I * 7 + :W * 13, 60) - 5 + MOD(:I, 4) / 4E0,
                  CASE WHEN MOD(:I, 6) = 0 THEN NULL ELSE 'P' || :W || '-' || MOD(:I, 20) END, :FAM);
      W = :W + 1;
    END

    INSERT INTO CODIGOBARRAS (CODIGO_, TIPO, ARTICULO_, DESGLOSE_, FAMILIA_)
      VALUES ('84' || LPAD(:I, 11, '0'), 'EAN13', :A, 0, :FAM);

    IF (MOD(:I, 5) = 0) THEN
    BEGIN
      INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES (:A, 'TALLA');
      INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES (:A, 'COLOR');
      D = 1;
      T = 0;
      WHILE (:T < 4) DO
      BEGIN
        C = 0;
        WHILE (:C < 3) DO
        BEGIN
          INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_, TARIFA1, TARIFA1S, TARIFA2, TARIFA2S, TARIFA3, TARIFA3S,
              PORTASA, IMPTASA, IMAGEN, FECHACAD)
            VALUES (:A, :D, :PRECIO + :T, :PRECIO + :T - 0.5, :PRECIO * 0.8 + :T, :PRECIO * 0.8 + :T - 0.5,
              :PRECIO * 0.7 + :T, :PRECIO * 0.7 + :T - 0.5, CASE WHEN :C = 2 THEN 1.5 ELSE 0 END,
              CASE WHEN :C = 2 THEN 0.25 ELSE 0 END,
              CASE WHEN :C = 0 THEN 'img/' || :A || '-' || :D || '.jpg' ELSE NULL END,
              CASE WHEN MOD(:D, 3) = 0 THEN NULL ELSE DATEADD(MOD(:I + :D, 400) DAY TO DATE '2026-01-01') END);
          INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_)
            VALUES (:A, :D, 'TALLA', CASE :T WHEN 0 THEN 'S' WHEN 1 THEN 'M' WHEN 2 THEN 'L' ELSE 'XL' END);
          INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_)
            VALUES (:A, :D, 'COLOR', CASE :C WHEN 0 THEN 'ROJO' WHEN 1 THEN 'AZUL' ELSE 'VERDE' END);
          INSERT INTO CODIGOBARRAS (CODIGO_, TIPO, ARTICULO_, DESGLOSE_, FAMILIA_)
            VALUES ('99' || LPAD(:I, 6, '0') || LPAD(:D, 3, '0'), 'INTERNO', :A, :D, :FAM);
          W = 1;
          WHILE (:W <= 4) DO
          BEGIN
            IF (MOD(:I + :W, 4) <> 0) THEN
              INSERT INTO DESG_ALMACEN (ALMACEN_, ARTICULO_, DESGLOSE_, STOCK, DESGFECHAALTA)
                VALUES ('0' || :W, :A, :D, MOD(:I + :D * 3 + :W, 7) - 2,
                        DATEADD(MOD(:I * 13 + :D * 7 + :W, 900) * 1440 + MOD(:D * 97, 720) + 480 MINUTE
                                TO TIMESTAMP '2024-01-01 00:00:00'));
            W = :W + 1;
          END
          D = :D + 1;
          C = :C + 1;
        END
        T = :T + 1;
      END
    END
    I = :I + 1;
  END
END^

-- Sale tariffs: article lines (1), family and subfamily lines (2), breakdown
-- lines (3); lines 1000 and 1001 of tariff 2 differ only in their number.
EXECUTE BLOCK AS
  DECLARE I INTEGER = 10;
  DECLARE N INTEGER = 0;
  DECLARE F INTEGER = 1;
  DECLARE D INTEGER;
BEGIN
  WHILE (:I <= {ARTICULOS}) DO
  BEGIN
    INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, ARTICULO_, DESGLOSE_, CONCEPTO, PTV, DTO, IMPDTO, FECHAALTA,
        FECHAINICIAL, FECHAFINAL, PERIODOACTIVO, IVA_)
      VALUES (1, :N, 'A' || LPAD(:I, 5, '0'), 0, 'Precio especial ' || :I, (MOD(:I * 37, 997) + 100) / 25E0,
        MOD(:I, 4) * 2.5, 0, DATE '2024-01-01',
        CASE WHEN MOD(:I, 3) = 0 THEN NULL ELSE DATE '2024-01-01' END,
        CASE WHEN MOD(:I, 3) = 0 THEN NULL ELSE DATE '2030-12-31' END,
        CASE WHEN MOD(:I, 3) = 0 THEN 'N' ELSE 'S' END,
        CASE WHEN MOD(:I, 20) = 0 THEN NULL ELSE 21 END);
    N = :N + 1;
    I = :I + 10;
  END
  N = 0;
  WHILE (:F <= 12) DO
  BEGIN
    INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, FAMILIA_, DESGLOSE_, CONCEPTO, PTV, DTO, IMPDTO, PERIODOACTIVO)
      VALUES (2, :N, 'F' || LPAD(:F, 2, '0'), 0, 'Familia ' || :F, 0, 5 + MOD(:F, 3), 0, 'N');
    INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, FAMILIA_, SUBFAMILIA_, DESGLOSE_, CONCEPTO, PTV, DTO, IMPDTO,
        PERIODOACTIVO)
      VALUES (2, :N + 1, 'F' || LPAD(:F, 2, '0'), 'F' || LPAD(:F, 2, '0') || 'B', 0, 'Subfamilia', 0, 0, 0.5, 'N');
    N = :N + 2;
    F = :F + 1;
  END
  INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, FAMILIA_, SUBFAMILIA_, DESGLOSE_, CONCEPTO, PTV, DTO, IMPDTO,
      PERIODOACTIVO)
    VALUES (2, 100, NULL, 'F01C', 0, 'Sin familia', 0, 3, 0, 'N');
  INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, FAMILIA_, DESGLOSE_, CONCEPTO, PTV, DTO, IMPDTO, PERIODOACTIVO)
    VALUES (2, 101, '', 0, 'Familia vacía', 0, 4, 0, 'N');
  INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, ARTICULO_, FAMILIA_, DESGLOSE_, CONCEPTO, PTV, DTO, IMPDTO,
      FECHAINICIAL, FECHAFINAL, PERIODOACTIVO)
    VALUES (2, 1000, 'A00007', 'F08', 0, 'Repetida', 12.5, 0, 0, DATE '2025-01-01', DATE '2025-12-31', 'S');
  INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, ARTICULO_, FAMILIA_, DESGLOSE_, CONCEPTO, PTV, DTO, IMPDTO,
      FECHAINICIAL, FECHAFINAL, PERIODOACTIVO)
    VALUES (2, 1001, 'A00007', 'F08', 0, 'Repetida', 12.5, 0, 0, DATE '2025-01-01', DATE '2025-12-31', 'S');
  N = 0;
  I = 40;
  WHILE (:I <= {ARTICULOS}) DO
  BEGIN
    D = 1;
    WHILE (:D <= 12) DO
    BEGIN
      INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, ARTICULO_, DESGLOSE_, CONCEPTO, PTV, DTO, IMPDTO, PERIODOACTIVO, IVA_)
        VALUES (3, :N, 'A' || LPAD(:I, 5, '0'), :D, NULL, 10 + :D, 0, 0, 'N', 21);
      N = :N + 1;
      D = :D + 3;
    END
    I = :I + 40;
  END
END^

-- Article tariffs: every article (T1), the breakdowns of every 20th article (T2),
-- a few lines of T3, one of them for an article that does not exist.
EXECUTE BLOCK AS
  DECLARE I INTEGER = 1;
  DECLARE D INTEGER;
BEGIN
  WHILE (:I <= {ARTICULOS}) DO
  BEGIN
    INSERT INTO TARIFARTLIN (TARIFART_, ARTICULO_, DESGLOSE_, CONCEPTO, PTV, PTVS)
      VALUES ('T1', 'A' || LPAD(:I, 5, '0'), 0, CASE WHEN MOD(:I, 9) = 0 THEN 'Oferta' ELSE NULL END,
              (MOD(:I * 37, 997) + 100) / 22E0, (MOD(:I * 37, 997) + 100) / 24E0);
    IF (MOD(:I, 20) = 0) THEN
    BEGIN
      D = 1;
      WHILE (:D <= 12) DO
      BEGIN
        INSERT INTO TARIFARTLIN (TARIFART_, ARTICULO_, DESGLOSE_, CONCEPTO, PTV, PTVS)
          VALUES ('T2', 'A' || LPAD(:I, 5, '0'), :D, NULL, 20 + :D * 0.25, 19 + :D * 0.25);
        D = :D + 1;
      END
    END
    I = :I + 1;
  END
  INSERT INTO TARIFARTLIN (TARIFART_, ARTICULO_, DESGLOSE_, CONCEPTO, PTV, PTVS) VALUES ('T3', 'A00097', 0, 'Futuro', 1, 1);
  INSERT INTO TARIFARTLIN (TARIFART_, ARTICULO_, DESGLOSE_, CONCEPTO, PTV, PTVS) VALUES ('T3', 'A00089', 0, 'De baja', 2, 2);
  INSERT INTO TARIFARTLIN (TARIFART_, ARTICULO_, DESGLOSE_, CONCEPTO, PTV, PTVS) VALUES ('T3', 'A00100', 0, NULL, 3, 2.5);
  INSERT INTO TARIFARTLIN (TARIFART_, ARTICULO_, DESGLOSE_, CONCEPTO, PTV, PTVS) VALUES ('T3', 'Z99999', 0, 'Sin artículo', 4, 4);
END^

-- Offers: kind 1 (discount or price), 2 (X for Y) and 3 (volume) in turn.
EXECUTE BLOCK AS
  DECLARE O INTEGER = 1;
  DECLARE K INTEGER;
  DECLARE R INTEGER;
  DECLARE INI DATE;
  DECLARE HINI TIME;
  DECLARE DIAS VARCHAR(7);
BEGIN
  WHILE (:O <= {OFERTAS}) DO
  BEGIN
    K = MOD(:O - 1, 3) + 1;
    INI = DATEADD(:O DAY TO DATE '2024-01-01');
    HINI = CASE WHEN MOD(:O, 7) = 0 THEN NULL ELSE TIME '08:00:00' END;
    DIAS = CASE WHEN MOD(:O, 2) = 0 THEN '1111100' ELSE '1111111' END;
    INSERT INTO OFERTA (OFERTA_, TIPO_, CODIGO_PROMOCION, ACUMULA_POR_ART)
      VALUES (:O, :K, CASE WHEN MOD(:O, 5) = 0 THEN 'PROMO' || :O ELSE NULL END,
              CASE WHEN MOD(:O, 2) = 0 THEN 'S' ELSE 'N' END);
    IF (:K = 1) THEN
      INSERT INTO OFERTA_DTO (OFERTA_, TIPO_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, DTO, PRECIO, DIASEMANA)
        VALUES (:O, 1, :INI, :HINI, DATE '2030-12-31', TIME '22:00:00',
                CASE WHEN MOD(:O, 4) = 0 THEN NULL ELSE MOD(:O, 4) * 5 END,
                CASE WHEN MOD(:O, 4) = 0 THEN 9.95 ELSE NULL END, :DIAS);
    IF (:K = 2) THEN
      INSERT INTO OFERTA_XY (OFERTA_, TIPO_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, X, Y, TIPO2X1DTOARTCHECKED, DIASEMANA)
        VALUES (:O, 2, :INI, :HINI, DATE '2030-12-31', TIME '22:00:00', 3, 2, MOD(:O, 2), :DIAS);
    IF (:K = 3) THEN
      INSERT INTO OFERTA_VOL (OFERTA_, TIPO_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, VOLVENTAMIN, VOLVENTAMAX, DTO,
          PRECIO, DIASEMANA)
        VALUES (:O, 3, :INI, :HINI, DATE '2030-12-31', TIME '22:00:00', 10 * MOD(:O, 5) + 5, 100 * MOD(:O, 5) + 50,
                7.5, NULL, :DIAS);
    IF (MOD(:O, 4) = 0) THEN
    BEGIN
      INSERT INTO OFERTAHORARIO (OFERTA_, DESDE, HASTA) VALUES (:O, TIME '09:00:00', TIME '13:00:00');
      INSERT INTO OFERTAHORARIO (OFERTA_, DESDE, HASTA) VALUES (:O, TIME '17:00:00', TIME '20:30:00');
    END
    IF (MOD(:O, 4) = 1) THEN
      INSERT INTO OFERTAHORARIO (OFERTA_, DESDE, HASTA) VALUES (:O, TIME '10:00:00', NULL);
    R = 0;
    WHILE (:R <= MOD(:O, 3)) DO
    BEGIN
      INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_, SUBFAMILIA, ARTICULO, MARCA_, APLICADTO, INCOFER)
        VALUES (:O, CASE :K WHEN 1 THEN 'DTO' WHEN 2 THEN 'XY' ELSE 'VOL' END, :K,
                CASE WHEN :R = 0 THEN 'F' || LPAD(MOD(:O, 12) + 1, 2, '0') || 'A' ELSE NULL END,
                CASE WHEN :R = 1 THEN 'A' || LPAD(:O * 7, 5, '0') ELSE NULL END,
                CASE WHEN :R = 2 THEN 'M' || (MOD(:O, 8) + 1) ELSE NULL END,
                MOD(:O + :R, 2), 0);
      R = :R + 1;
    END
    O = :O + 1;
  END
END^

SET TERM ; ^
