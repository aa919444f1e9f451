// answerer
