-- The lookup of agents (F3 on the agent): the agents the database user may
-- choose, any member of his teams when he sees the whole team's orders,
-- otherwise only himself. The window adds the filter by the teams typed.
select distinct R.CODIGO_REPRESENTANTE "Código",
       R.NOME_FANTASIA "Nome Fantasia",
       R.RAZAO_SOCIAL "Razão Social"
  from ORVEX_VEN.V_ENTIDADE E,
       ORVEX_FIN.REPRESENTANTE R,
       ORVEX_VEN.EQUIPE_VENDA_MEMBRO EVM,
       ORVEX_VEN.EQUIPE_VENDA EV,
       --@include EquipesDoUsuario
 where E.ID_ENTIDADE = R.ID_ENTIDADE
   and R.CODIGO_REPRESENTANTE = EVM.CODIGO_REPRESENTANTE
   and EVM.ID_EQUIPE_VENDA = EV.ID_EQUIPE_VENDA
   and EV.ID_EQUIPE_VENDA  = EU.ID_EQUIPE_VENDA
   --@include AgenteVisivel
