-- Orvex host database: the planner statistics the host keeps for its two
-- largest searched tables, written after the indexes they describe (and
-- by the host into a database written without them), so that the plans do
-- not wait for an ANALYZE run. Rows ANALYZE wrote are kept as they are.
--
-- The figures are those of the 1M-item demo data; only their proportions
-- matter to the planner: a company holds about a quarter of the orders, a
-- day about 0.2 % of the current-account movements, an order about two.
-- With them VEN111's settled branch starts from the movements of the
-- period (orvex_fin__cca_data) instead of walking every order of the
-- company (orvex_fin__cca_pedido), so that a month reads only its own
-- movements; each group's movements still come in date order, and the
-- invoiced branch keeps its plan, so the sums add up in the same order.
-- Without statistics SQLite takes each table for a million rows and ten
-- rows for any searched value.
ANALYZE sqlite_schema;
INSERT INTO sqlite_stat1 (tbl, idx, stat)
SELECT s.column1, s.column2, s.column3
  FROM (VALUES ('orvex_ven__pedido', 'orvex_ven__pedido_emp_fat', '257931 64483 177 1 1 1 1 1 1'),
               ('orvex_ven__pedido', 'orvex_ven__pedido_rep', '257931 681 567'),
               ('orvex_fin__conta_corrente_agente', 'orvex_fin__cca_data', '203602 470 1 1 1 1 1 1'),
               ('orvex_fin__conta_corrente_agente', 'orvex_fin__cca_pedido', '203602 2 1 1 1 1 1 1')) s
 WHERE NOT EXISTS (SELECT 1 FROM sqlite_stat1 t WHERE t.tbl = s.column1 AND t.idx = s.column2);
-- Loads them into this connection.
ANALYZE sqlite_schema;
