-- Orvex host database: user messages for technical error texts.
-- Read by orvex.pkg_erro.mensagem_erro: the first row, by prioridade, whose
-- codigo occurs in the technical text gives the message; '*' is the rest.
INSERT INTO orvex__mensagem_erro (codigo, prioridade, mensagem) VALUES
 ('ORA-00001', 10, 'Registro já cadastrado. Verifique os dados informados: já existe um registro com a mesma identificação.'),
 ('ORA-01400', 10, 'Campo obrigatório não informado. Preencha todos os campos obrigatórios e tente novamente.'),
 ('ORA-01407', 10, 'Campo obrigatório não informado. Preencha todos os campos obrigatórios e tente novamente.'),
 ('ORA-02292', 10, 'Este registro não pode ser excluído porque existem outros registros que dependem dele.'),
 ('ORA-02291', 10, 'Registro relacionado não encontrado. Verifique os códigos informados.'),
 ('ORA-01017', 10, 'Usuário ou senha inválidos. Verifique os dados de acesso ao banco de dados.'),
 ('ORA-01979', 10, 'Senha de acesso do sistema inválida ou não configurada. Procure o administrador do sistema.'),
 ('ORA-01031', 10, 'Você não tem permissão para executar esta operação. Procure o administrador do sistema.'),
 ('ORA-16000', 10, 'Este banco de dados é uma réplica somente para leitura: a operação precisa ser feita no servidor principal.'),
 ('ORA-00054', 20, 'O registro está em uso por outro usuário. Aguarde alguns instantes e tente novamente.'),
 ('ORA-03113',  5, 'A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente.'),
 ('ORA-03114',  5, 'A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente.'),
 ('ORA-03135',  5, 'A conexão com o banco de dados foi perdida. Feche o sistema e entre novamente.'),
 ('ORA-12170',  5, 'Não foi possível conectar ao banco de dados. Verifique a rede e tente novamente.'),
 ('ORA-12541',  5, 'Não foi possível conectar ao banco de dados. Verifique a rede e tente novamente.'),
 ('ORA-12543',  5, 'Não foi possível conectar ao banco de dados. Verifique a rede e tente novamente.'),
 ('*',       1000, 'Ocorreu um erro inesperado. Se o problema continuar, copie as informações técnicas e envie ao suporte.');
